// The window's three exports without a window: the map picture with its caption, the series of
// the visible cells and the XOR analysis, each of the map painted as the window would paint it.
#include "app/cli/export_commands.h"

#include <QDateTime>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "app/cli/painted_map.h"
#include "drive/low_level_drive.h"
#include "engine/map_export.h"
#include "foundation/lcg_random.h"
#include "foundation/output_file.h"
#include "picture/map_picture.h"
#include "picture/png_writer.h"

namespace quarvel::cli {

namespace {

// An export's command line: the map options, the output file and the image, taken in that
// order so that every option is out of args before the image is looked for.
struct TExportRequest {
  TMapOptions Options;
  std::string Output;
  std::string Image;
};

TExportRequest Take_Export_Request(std::vector<std::string>& args, TConsoleInteraction& console,
                                   const char* Command, const char* Extension) {
  TExportRequest request;
  request.Options = Take_Map_Options(args, console);
  const auto output = Take_Option(args, "-o");
  if (!output) throw TUsageError{std::string(Command) + " needs -o FILE." + Extension};
  request.Output = *output;
  return request;
}

// Opens the image, refuses an output name the guard refuses before anything is read, and
// paints the map; then runs Export with it. 1 when the drive cannot be had (the reason is on
// stderr) or the question of a drive larger than 2 TB was declined.
template <class F>
int Run_On_Painted_Map(std::vector<std::string>& args, TExportRequest request, const char* Command,
                       F&& Export) {
  request.Image = Take_Image(args, Command);
  const TDriveTarget target = Open_Drive_Target(request.Image);
  if (target.Drive == nullptr) return 1;
  Check_Output_Name(request.Output, TProtectedFiles(target.Drive->Source_Files()));
  TPaintedMap painted(request.Options);
  if (!painted.Paint(*target.Drive)) return 1;
  Export(painted, request.Output);
  return 0;
}

}  // namespace

int Run_Export_Image(std::vector<std::string> args, TConsoleInteraction& console) {
  TExportRequest request = Take_Export_Request(args, console, "export-image", "png");
  // The caption's text needs Qt's fonts, which need an application object; the offscreen
  // platform needs no display.
  std::unique_ptr<QGuiApplication> application;
  int argc = 3;
  char arg0[] = "quarvel-cli";
  char arg1[] = "-platform";
  char arg2[] = "offscreen";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    // What Qt says about the session it starts in (no runtime folder, no display) concerns no
    // picture: the command's own errors are all that reach stderr.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previous);
  }
  return Run_On_Painted_Map(
      args, std::move(request), "export-image", [](TPaintedMap& painted, const std::string& out) {
        const QImage picture = Map_Picture(painted.Map, painted.Surface.Paintbox_Color(),
                                           QDateTime::currentDateTime());
        Write_Png(picture, out, TProtectedFiles(painted.Map.Get_Drive()->Source_Files()));
      });
}

int Run_Export_Series(std::vector<std::string> args, TConsoleInteraction& console) {
  TExportRequest request = Take_Export_Request(args, console, "export-series", "txt");
  return Run_On_Painted_Map(
      args, std::move(request), "export-series",
      [](TPaintedMap& painted, const std::string& out) { Export_Series(painted.Map, out); });
}

int Run_Export_Xor(std::vector<std::string> args, TConsoleInteraction& console) {
  const auto seed = Take_Count_Option(args, "--seed");
  if (seed && *seed > UINT32_MAX) throw TUsageError{"--seed must be 0 to 4294967295"};
  TExportRequest request = Take_Export_Request(args, console, "export-xor", "txt");
  TLcgRandom random(seed ? static_cast<uint32_t>(*seed) : TLcgRandom::Start_Up_Seed());
  // Without --seed the file cannot be made again unless the seed is known.
  if (!seed) std::fprintf(stderr, "quarvel-cli: seed %u\n", unsigned{random.Seed()});
  return Run_On_Painted_Map(args, std::move(request), "export-xor",
                            [&random](TPaintedMap& painted, const std::string& out) {
                              Export_Xor_Analysis(painted.Map, random, out);
                            });
}

}  // namespace quarvel::cli
