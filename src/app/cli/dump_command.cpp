#include "app/cli/dump_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "engine/viewer_rows.h"
#include "engine/viewer_text.h"

namespace quarvel::cli {

namespace {

constexpr int kBytesPerRow = 16;

// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void Put_Utf8(char16_t c, std::string& Out) {
  if (c < 0x80) {
    Out += static_cast<char>(c);
  } else if (c < 0x800) {
    Out += static_cast<char>(0xC0 | (c >> 6));
    Out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    Out += static_cast<char>(0xE0 | (c >> 12));
    Out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One row: its label in a column of Width (a sector number left, an offset right), the
// hexadecimal bytes and the characters.
void Put_Row(int64_t Sector, int Offset, const uint8_t* Bytes, int Width, std::string& Out) {
  char label[24];
  const int n = Viewer_Row_Label(Sector, Offset, label);
  const std::string pad(static_cast<size_t>(std::max(0, Width - n)), ' ');
  Out.clear();
  if (Offset != 0) Out += pad;
  Out.append(label, static_cast<size_t>(n));
  if (Offset == 0) Out += pad;
  char digits[2 * kBytesPerRow];
  Viewer_Hex_Digits(Bytes, kBytesPerRow, digits);
  for (int i = 0; i < kBytesPerRow; ++i) {
    Out += ' ';
    Out.append(digits + 2 * i, 2);
  }
  Out += "  ";
  char16_t chars[kBytesPerRow];
  Viewer_Chars(Bytes, kBytesPerRow, chars);
  for (char16_t c : chars) Put_Utf8(c, Out);
  Out += '\n';
}

}  // namespace

std::string Dump_Text(TLowLevelDrive& Drive, int64_t First, int64_t End, bool Header,
                      int64_t& Unreadable, std::string& Errors) {
  // The label column is as wide as the drive's last sector number, and holds the caption.
  const int64_t last = std::max<int64_t>(Drive.Total_Sectors() - 1, 0);
  const int width = std::max<int>(6, static_cast<int>(std::to_string(last).size()));
  std::string text;
  if (Header) {
    text = "Sector" + std::string(static_cast<size_t>(width - 6), ' ');
    for (int i = 0; i < kBytesPerRow; ++i) {
      text += "  ";
      text += "0123456789ABCDEF"[i];
    }
    text += '\n';
  }
  std::string line;
  uint8_t spare[kViewerSectorSize];
  for (int64_t sector = First; sector < End; ++sector) {
    uint16_t code = 0;
    // Valid until the next cache operation, which only the next sector's read is.
    const uint8_t* bytes = Viewer_Sector_Bytes(Drive, sector, spare, code);
    if (bytes == nullptr) {
      ++Unreadable;
      Errors += "quarvel-cli: sector " + std::to_string(sector) +
                " cannot be read: " + Drive.Info_Error_Code(code) + "\n";
    }
    for (int offset = 0; offset < kViewerSectorSize; offset += kBytesPerRow) {
      Put_Row(sector, offset, bytes == nullptr ? nullptr : bytes + offset, width, line);
      text += line;
    }
  }
  return text;
}

int Run_Dump(std::vector<std::string> args) {
  const int64_t count = Take_Count_Option(args, "--count").value_or(1);
  Reject_Unknown_Options(args);
  if (args.size() != 2) throw TUsageError{"dump expects IMAGE and SECTOR"};
  const auto first = Parse_Count(args[1]);
  if (!first) throw TUsageError{"SECTOR must be a whole number, not '" + args[1] + "'"};

  const TDriveTarget target = Open_Drive_Target(args[0]);
  if (target.Drive == nullptr) return 1;
  TLowLevelDrive& drive = *target.Drive;
  const int64_t total = drive.Total_Sectors();
  if (*first >= total) {
    std::fprintf(stderr, "quarvel-cli: sector %lld lies past the last sector %lld of '%s'\n",
                 static_cast<long long>(*first), static_cast<long long>(total - 1),
                 args[0].c_str());
    return 1;
  }
  const int64_t end = *first + std::min(count, total - *first);

  // In batches, so that a dump of a whole disk needs no more memory than a short one.
  constexpr int64_t kBatch = 64;
  int64_t unreadable = 0;
  for (int64_t from = *first; from < end; from += kBatch) {
    std::string errors;
    const std::string text =
        Dump_Text(drive, from, std::min(end, from + kBatch), from == *first, unreadable, errors);
    std::fputs(errors.c_str(), stderr);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) break;
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quarvel-cli: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return unreadable > 0 ? 1 : 0;
}

}  // namespace quarvel::cli
