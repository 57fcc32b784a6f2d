/*
 * Builds what the map exports: the caption text of a saved picture, and two text files written
 * through TLineWriter. The writer gathers CR LF lines and passes them to a TStagedOutputFile in
 * blocks of at least 64 KiB. Only Commit writes the rest and puts the file in place. Every
 * function gets the drive from the map through Drive_Of, which asserts that there is one.
 */
#include "engine/map_export.h"

#include <array>
#include <cstdint>

#include "drive/low_level_drive.h"
#include "engine/pb_hdl.h"
#include "engine/sector_statistics.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/lcg_random.h"
#include "foundation/staged_output_file.h"

namespace quarvel {

namespace {

// Text lines collected in a buffer and written in blocks: a series holds a screen of points,
// which may be millions of lines.
class TLineWriter {
 public:
  // The drive's source files are handed over as protected, so the output cannot be written onto a
  // file the drive itself reads.
  TLineWriter(const std::string& FileName, const TLowLevelDrive& Drive)
      : fFile(FileName, TProtectedFiles(Drive.Source_Files())) {
    // A little more than a block, since the buffer is flushed only after a line takes it to kBlock
    // or beyond.
    fBuffer.reserve(kBlock + 256);
  }
  void Line(const std::string& Text) {
    fBuffer += Text;
    fBuffer += "\r\n";
    if (fBuffer.size() >= kBlock) Flush();
  }
  // Writes the remainder, which may be empty, then completes the staged file.
  void Commit() {
    Flush();
    fFile.Commit();
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;
  void Flush() {
    fFile.Write(fBuffer.data(), fBuffer.size());
    fBuffer.clear();
  }
  TStagedOutputFile fFile;
  std::string fBuffer;
};

TLowLevelDrive& Drive_Of(const TPbHdl& Map) {
  TLowLevelDrive* drive = Map.Get_Drive();
  Assert(drive != nullptr, "The map shows no drive", __FILE__, __LINE__);
  return *drive;
}

}  // namespace

// The second line starts at the top-left point times the miniature step plus the point offset, and
// its percentages run from From_Percentage_Seen to that value plus Percentage_Seen.
std::array<std::string, 4> Map_Caption_Lines(const TPbHdl& Map, const std::string& DateTime) {
  const TLowLevelDrive& drive = Drive_Of(Map);
  const int64_t mimu = Map.Get_MiMu();
  const int64_t offset = Map.Get_PointOffset();
  const int64_t BR = Map.RightBottom_Point();
  const double from = Map.From_Percentage_Seen();
  const int scale = Map.Get_Scale();
  return {
      drive.Info_For_Treeview(),
      Format("%s sectors (%s), clipping: Sectors %.0n to %.0n (%.0n-%.0n%%)",
             {drive.Info_Sectors(), drive.Info_XX(), Map.TopLeft_Point() * mimu + offset,
              Map.Last_Shown_Sector(BR), from, from + Map.Percentage_Seen()}),
      Format("Miniature Δ: %d sectors, pixels per sector: %dx%d", {mimu, scale, scale}),
      DateTime,
  };
}

// Example: "/dev/sda" becomes "_dev_sda.png".
std::string Default_Picture_Name(const TLowLevelDrive& Drive) {
  std::string name = Drive.Info_Drive_Letter_Without_Colon();
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '.') c = '_';
  return name + ".png";
}

void Export_Series(TPbHdl& Map, const std::string& FileName) {
  TLineWriter out(FileName, Drive_Of(Map));
  const int64_t BR = Map.RightBottom_Point();
  // Both corner points are included.
  for (int64_t i = Map.TopLeft_Point(); i <= BR; ++i)
    out.Line(Format("%u", {unsigned{Map.Get_Point_Raw(i)}}));
  out.Commit();
}

void Export_Xor_Analysis(TPbHdl& Map, TLcgRandom& Random, const std::string& FileName) {
  TLowLevelDrive& drive = Drive_Of(Map);
  TLineWriter out(FileName, drive);
  const int64_t first = Map.Get_PointOffset() + Map.TopLeft_Point();
  const int64_t last = Map.Get_PointOffset() + Map.RightBottom_Point();
  std::array<uint8_t, kSectorSize> accumulator;
  std::array<uint8_t, kSectorSize> sector;
  std::string line;
  for (int n = 0; n < kXorLines; ++n) {
    // Each line starts a fresh XOR, so x accumulates only over the samples of that one line.
    accumulator.fill(0);
    line.clear();
    for (int sample = 0; sample < kXorSamplesPerLine; ++sample) {
      const int64_t s = Random.Between(first, last);
      uint16_t error = 0;
      // A failed read leaves both the accumulator and the line unchanged, so a line may hold fewer
      // than three pairs or none at all.
      if (!drive.Read_Buffered(s, 1, sector.data(), error)) continue;
      for (int i = 0; i < kSectorSize; ++i) accumulator[i] ^= sector[i];
      if (!line.empty()) line += ',';
      line += Format("%u,%u", {unsigned{View_Value_Of_Buffer(vwEntropy, sector.data())},
                               unsigned{View_Value_Of_Buffer(vwEntropy, accumulator.data())}});
    }
    out.Line(line);
  }
  out.Commit();
}

}  // namespace quarvel
