#include "app/cli/convert_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "foundation/exceptions.h"
#include "foundation/output_file.h"
#include "image/big_file_stream.h"
#include "image/chunk_codec.h"
#include "image/image_stream_factory.h"
#include "image/lz4_stream.h"
#include "image/segment_files.h"

namespace quarvel::cli {

namespace {

// Sectors read in one go; a run that fails is read again sector by sector.
constexpr int32_t kRunSectors = 2048;
constexpr int32_t kSector = 512;
// Exit status when the copy is complete but some source sectors could not be read.
constexpr int kStatusUnreadable = 3;
constexpr int kStatusInterrupted = 130;

struct TSectorRun {
  int64_t First;
  int64_t Last;
};

// Where the image is built: a new hidden name beside DEST, so no half-written file ever
// carries DEST's name. DEST passes the output guard (a new name or a regular file that the
// source does not read; never a device, FIFO or folder) and, when it exists, needs Force.
std::string Convert_Output_Name(const std::string& Dest, bool Force,
                                const TProtectedFiles& Protected) {
  Check_Output_Name(Dest, Protected);
  struct stat st {};
  if (!Force && lstat(Dest.c_str(), &st) == 0)
    throw ENotifyException("'" + Dest + "' exists; --force replaces it");
  const std::string name = Extract_File_Name(Dest);
  const std::string temp = Extract_File_Path(Dest) + "." + Change_File_Ext(name, "") + ".partial-" +
                           std::to_string(getpid()) + Extract_File_Ext(name);
  Check_Output_Name(temp, Protected);
  return temp;
}

// The names segment 0 .. Count-1 of an image called Name have.
std::vector<std::string> Segment_Names(const std::string& Name, int32_t Count) {
  std::vector<std::string> names = {Name};
  for (int32_t i = 1; i < Count; ++i) names.push_back(Segment_File_Name(names.back(), i));
  return names;
}

void Remove_Files(const std::vector<std::string>& names) {
  for (const auto& n : names) unlink(n.c_str());
}

std::string Ranges_Text(const std::vector<TSectorRun>& runs) {
  std::string text;
  for (const auto& r : runs) {
    if (!text.empty()) text += ", ";
    text += std::to_string(r.First);
    if (r.Last != r.First) text += "-" + std::to_string(r.Last);
  }
  return text;
}

void Note_Unreadable(std::vector<TSectorRun>& runs, int64_t sector) {
  if (!runs.empty() && runs.back().Last + 1 == sector)
    runs.back().Last = sector;
  else
    runs.push_back({sector, sector});
}

// Reads Count sectors at Start into Buf; a failed run is read again sector by sector, and
// exactly the sectors that still fail are zero-filled and noted.
void Read_Run(TLowLevelDrive& drive, int64_t Start, int32_t Count, uint8_t* Buf,
              std::vector<TSectorRun>& unreadable) {
  uint16_t code = 0;
  if (drive.Read(Start, Count, Buf, code)) return;
  for (int32_t i = 0; i < Count; ++i) {
    uint8_t* sector = Buf + static_cast<size_t>(i) * kSector;
    if (drive.Read(Start + i, 1, sector, code)) continue;
    std::memset(sector, 0, kSector);
    Note_Unreadable(unreadable, Start + i);
  }
}

void Write_All(TStream64& out, const uint8_t* Buf, int64_t Count) {
  for (int64_t done = 0; done < Count;) {
    const auto step = static_cast<int32_t>(std::min<int64_t>(TLZ4Stream::kMaxWrite, Count - done));
    out.WriteBuffer(Buf + done, step);
    done += step;
  }
}

}  // namespace

int Run_Convert(std::vector<std::string> args, TConsoleInteraction& console) {
  const auto engine = Take_Count_Option(args, "--engine").value_or(3);
  const auto segment_option = Take_Count_Option(args, "--segment-size");
  const bool force = Take_Flag(args, "--force");
  Reject_Unknown_Options(args);
  if (args.size() != 2) throw TUsageError{"convert expects SOURCE and DEST"};
  if (engine > kMaxCompressionEngine) throw TUsageError{"--engine must be 0, 1, 2 or 3"};
  if (segment_option && *segment_option <= 0) throw TUsageError{"--segment-size must be positive"};
  const std::string& dest = args[1];
  const TImageFormat format = Image_Format_Of(dest);
  const int64_t segment_size = segment_option.value_or(
      format == TImageFormat::LZ4 ? TLZ4Stream::kDefaultSegmentSize : kSingleFileSegmentSize);
  if (format == TImageFormat::LZ4 && segment_size > TLZ4Stream::kMaxSegmentSize)
    throw TUsageError{"--segment-size of an IMZ image is at most " +
                      std::to_string(TLZ4Stream::kMaxSegmentSize)};

  const TDriveTarget source = Open_Drive_Target(args[0]);
  if (source.Drive == nullptr) return 1;
  TLowLevelDrive& drive = *source.Drive;
  const int64_t total = drive.Total_Sectors();

  const TProtectedFiles protected_files(drive.Source_Files());
  const std::string temp = Convert_Output_Name(dest, force, protected_files);
  std::unique_ptr<TStream64> out;
  std::vector<std::string> written;
  std::vector<TSectorRun> unreadable;
  bool interrupted = false;
  try {
    out = Create_Image_Stream(temp, segment_size, total * kSector, static_cast<uint8_t>(engine));
    std::vector<uint8_t> buf(static_cast<size_t>(kRunSectors) * kSector);
    int last_percent = -1;
    for (int64_t lba = 0; lba < total; lba += kRunSectors) {
      if (console.Escape_Down()) {
        interrupted = true;
        break;
      }
      const auto count = static_cast<int32_t>(std::min<int64_t>(kRunSectors, total - lba));
      Read_Run(drive, lba, count, buf.data(), unreadable);
      Write_All(*out, buf.data(), static_cast<int64_t>(count) * kSector);
      const int percent = static_cast<int>((lba + count) * 100 / total);
      if (percent != last_percent) console.Show_Wait("converting " + args[0], percent, 100);
      last_percent = percent;
    }
    if (!interrupted) Finish_Image_Stream(*out);
    written = Segment_Names(temp, out->Segment_Count());
    out.reset();
  } catch (const std::exception& e) {
    console.Hide_Wait();
    if (out) written = Segment_Names(temp, out->Segment_Count());
    out.reset();
    Remove_Files(written.empty() ? std::vector<std::string>{temp} : written);
    // A silent abort follows a failure already reported (or a question the user declined).
    if (!dynamic_cast<const EAbort*>(&e))
      std::fprintf(stderr, "quarvel-cli: convert failed: %s\n", e.what());
    std::fprintf(stderr, "quarvel-cli: nothing was written to '%s'\n", dest.c_str());
    return 1;
  }
  console.Hide_Wait();
  if (interrupted) {
    Remove_Files(written);
    std::fprintf(stderr, "quarvel-cli: convert interrupted; nothing was written to '%s'\n",
                 dest.c_str());
    return kStatusInterrupted;
  }
  // The last name first, DEST itself last: until then no file carries DEST's name.
  const auto final_names = Segment_Names(dest, static_cast<int32_t>(written.size()));
  for (size_t i = written.size(); i-- > 0;) {
    std::string refusal;
    try {
      // Checked again right before: the names may have changed while the copy ran.
      Check_Output_Name(final_names[i], protected_files);
    } catch (const Exception& e) {
      refusal = e.Message();
    }
    if (refusal.empty() && rename(written[i].c_str(), final_names[i].c_str()) != 0)
      refusal = "cannot name '" + final_names[i] + "': " + std::strerror(errno);
    if (!refusal.empty()) {
      // The fragments already renamed go too: without DEST they are no image.
      Remove_Files(
          std::vector<std::string>(written.begin(), written.begin() + static_cast<long>(i) + 1));
      Remove_Files(std::vector<std::string>(final_names.begin() + static_cast<long>(i) + 1,
                                            final_names.end()));
      std::fprintf(stderr, "quarvel-cli: %s\nquarvel-cli: '%s' was not written\n", refusal.c_str(),
                   dest.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "quarvel-cli: %lld sectors written to '%s' (%zu file%s)\n",
               static_cast<long long>(total), dest.c_str(), final_names.size(),
               final_names.size() == 1 ? "" : "s");
  if (!unreadable.empty()) {
    int64_t count = 0;
    for (const auto& r : unreadable) count += r.Last - r.First + 1;
    std::fprintf(stderr, "quarvel-cli: %lld unreadable sectors written as zeros: %s\n",
                 static_cast<long long>(count), Ranges_Text(unreadable).c_str());
    return kStatusUnreadable;
  }
  return 0;
}

}  // namespace quarvel::cli
