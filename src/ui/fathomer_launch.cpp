#include "ui/fathomer_launch.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/program_options.h"
#include "fs/volume_descs.h"

namespace quarvel {

namespace {

constexpr int kDataTypeView = 2;
constexpr int kLaunchErrorHelpContext = 220;
const char* const kNoExplorerPath =
    "Please specify the location of Velden's Fathomer in the Options menu.";

bool Is_Fat(const TVolumeDesc& Volume) {
  return Volume.FS == 12 || Volume.FS == 16 || Volume.FS == 32;
}

int Window_Number(TExplorerKind Explorer, int View, const std::string& ValueText) {
  if (View != kDataTypeView) return kExplorerWindowDefault;
  // The value texts of a directory sector ("dir start", "dir continuing") and of an MFT record.
  if (Explorer == TExplorerKind::FAT && ValueText.starts_with("dir"))
    return kExplorerWindowDirectory;
  if (Explorer == TExplorerKind::NTFS && ValueText.starts_with("MFT entry"))
    return kExplorerWindowMftEntry;
  return kExplorerWindowDefault;
}

}  // namespace

TFathomerLaunch Plan_Fathomer_Launch(const TProgramOptions& Options, const TVolumeDescs* VolDescs,
                                     const std::string& DriveText, int64_t Sector, int View,
                                     const std::string& ValueText) {
  TFathomerLaunch launch;
  const TVolumeDesc* volume = nullptr;
  if (VolDescs == nullptr) {
    // Before the drive's volumes are known the NTFS explorer is asked to find its way alone.
    launch.Explorer = TExplorerKind::NTFS;
  } else {
    volume = VolDescs->Get_Volume(Sector);
    if (volume == nullptr) return launch;
    launch.Explorer = Is_Fat(*volume) ? TExplorerKind::FAT : TExplorerKind::NTFS;
  }
  launch.Program =
      launch.Explorer == TExplorerKind::FAT ? Options.FathomerFATPath : Options.FathomerNTPath;
  if (launch.Program.empty()) return launch;
  launch.Window = Window_Number(launch.Explorer, View, ValueText);
  launch.Arguments.push_back("/D" + DriveText);
  if (volume != nullptr) launch.Arguments.push_back(volume->Get_Fathomer_Param(false));
  launch.Arguments.push_back(Format("/s%d", {Sector}));
  launch.Arguments.push_back(Format("/w%d", {launch.Window}));
  return launch;
}

bool Start_Explorer(const std::string& Program, const std::vector<std::string>& Arguments,
                    std::string& Error) {
  QString program = QString::fromStdString(Program);
  // A bare name is found on the search path; its folder is where it was found. Any other path
  // is made absolute here, as a relative one would be taken from the working folder.
  if (!program.contains(QLatin1Char('/'))) {
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty()) program = found;
  } else {
    program = QFileInfo(program).absoluteFilePath();
  }
  QStringList arguments;
  arguments.reserve(static_cast<qsizetype>(Arguments.size()));
  for (const std::string& argument : Arguments) arguments << QString::fromStdString(argument);
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(QFileInfo(program).absolutePath());
  if (process.startDetached()) return true;
  Error = process.errorString().toStdString();
  return false;
}

bool Run_Fathomer_Launch(const TFathomerLaunch& Launch) {
  if (Launch.Explorer == TExplorerKind::None) return false;
  if (Launch.Program.empty()) {
    Show_Message(kNoExplorerPath, TMsgDlgType::mtInformation, mbCancel | mbHelp);
    return false;
  }
  std::string error;
  if (Start_Explorer(Launch.Program, Launch.Arguments, error)) return true;
  Show_Message(Format("Error: '%s' while trying to open '%s'", {error, Launch.Program}),
               TMsgDlgType::mtError, mbCancel | mbHelp, "", mbHelp, kLaunchErrorHelpContext);
  return false;
}

}  // namespace quarvel
