// The start of the external disk explorers at a sector of the map: which of the two programs,
// the window it is asked to open, its command line, and the start itself. The command line is
// a list of arguments handed to the program as they stand, never to a shell, so no character of
// a path, an image name or a volume text can run anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

struct TProgramOptions;
class TVolumeDescs;

enum class TExplorerKind { None, FAT, NTFS };

// The window numbers the explorers understand.
inline constexpr int kExplorerWindowDefault = 1;
inline constexpr int kExplorerWindowDirectory = 3;
inline constexpr int kExplorerWindowMftEntry = 11;

struct TFathomerLaunch {
  // None: the sector lies in no volume of the drive, nothing is started.
  TExplorerKind Explorer = TExplorerKind::None;
  // The configured path of the chosen explorer; empty when none was set up, and then
  // Arguments is empty too.
  std::string Program;
  // "/D" + drive text, the volume's part when there is a volume, "/s<sector>", "/w<window>".
  std::vector<std::string> Arguments;
  int Window = kExplorerWindowDefault;
};

// What calling an explorer at Sector amounts to. VolDescs: the window's volume descriptions,
// nullptr while it has none (then the NTFS explorer is called without a volume). DriveText:
// the drive's Info_Drive_Letter. View and ValueText: the map's current view and the value text
// the window shows for the sector, which pick the explorer window showing a directory or an
// MFT entry. ERangeError when the volume needs numbers beyond 32 bits the explorer cannot take.
TFathomerLaunch Plan_Fathomer_Launch(const TProgramOptions& Options, const TVolumeDescs* VolDescs,
                                     const std::string& DriveText, int64_t Sector, int View,
                                     const std::string& ValueText);

// Starts Program with Arguments in Program's folder and does not wait for it. False with the
// system's reason in Error when it could not be started.
bool Start_Explorer(const std::string& Program, const std::vector<std::string>& Arguments,
                    std::string& Error);

// Carries Launch out: nothing for no volume; the information box asking for the explorer's
// location when its path is not set; otherwise starts it and reports a failed start in an error
// box naming the reason and the path. Returns whether a program was started.
bool Run_Fathomer_Launch(const TFathomerLaunch& Launch);

}  // namespace quarvel
