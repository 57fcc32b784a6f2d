// What the map shows, written to files: the caption of a saved map picture, the cell values of
// the visible points as a series, and the XOR analysis, which samples random sectors of the
// visible region and records how the entropy of their running XOR develops. The window and the
// command line both build their files here; drawing the picture itself needs a font and lives
// with the Qt code.
#pragma once

#include <array>
#include <string>

namespace quarvel {

class TLcgRandom;
class TLowLevelDrive;
class TPbHdl;

// The caption strip of a map picture: 70 pixels under the map, four lines at x = 10 whose tops
// lie 65, 50, 35 and 20 pixels above the picture's bottom edge.
inline constexpr int kCaptionStripHeight = 70;
inline constexpr int kCaptionLeft = 10;
inline constexpr std::array<int, 4> kCaptionLineRise = {65, 50, 35, 20};

// The XOR analysis writes this many lines of up to this many samples each.
inline constexpr int kXorLines = 1000;
inline constexpr int kXorSamplesPerLine = 3;

// The four caption lines: the drive, its size and the visible sectors, the miniature step and
// the pixels per sector, and DateTime (the moment, in the form the caller's platform uses).
// Map must have a drive.
std::array<std::string, 4> Map_Caption_Lines(const TPbHdl& Map, const std::string& DateTime);

// The name the picture dialog proposes: the drive's name with "/", "\", ":" and "." made "_",
// and ".png".
std::string Default_Picture_Name(const TLowLevelDrive& Drive);

// Writes Get_Point_Raw of every visible point, one decimal number a line (CR LF), computing
// cells the value cache lacks. The file is written beside FileName and put in place when
// complete; never onto a file of the map's drive (output guard). Map must have a drive.
void Export_Series(TPbHdl& Map, const std::string& FileName);

// Writes the XOR analysis: kXorLines lines, each of up to kXorSamplesPerLine pairs "e,x" joined
// by ",", where e is the entropy cell of a sector drawn from Random among the visible ones and
// read through the sector cache, and x the entropy cell of the XOR of the line's sectors so
// far. An unreadable sample adds nothing. Written like Export_Series.
void Export_Xor_Analysis(TPbHdl& Map, TLcgRandom& Random, const std::string& FileName);

}  // namespace quarvel
