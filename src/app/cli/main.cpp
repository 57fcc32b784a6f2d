/*
 * Entry point of quarvel-cli: it takes the first argument as a command name and hands the rest to
 * that command's Run_ function. Before any command runs, the image drive classes are registered
 * and the console is installed as the user interaction. The multi-image size switch is also
 * removed from the arguments. Usage goes to stdout with status 0 when asked for, and to stderr
 * with status 2 when the command line is empty or the command unknown.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/cells_command.h"
#include "app/cli/cli_args.h"
#include "app/cli/console_interaction.h"
#include "app/cli/convert_command.h"
#include "app/cli/disks_command.h"
#include "app/cli/dump_command.h"
#include "app/cli/export_commands.h"
#include "app/cli/fft_command.h"
#include "app/cli/map_commands.h"
#include "app/cli/raid_detect_command.h"
#include "app/cli/stats_command.h"
#include "app/cli/usage.h"
#include "app/cli/verify_command.h"
#include "app/cli/vim_info_command.h"
#include "app/cli/volume_commands.h"
#include "foundation/exceptions.h"
#include "image/image_drive_classes.h"
#include "image/image_settings.h"

int main(int argc, char** argv) {
  // Registration comes first so that image files named by any command can be opened as drives.
  quarvel::Register_Image_Drive_Classes();
  quarvel::cli::TConsoleInteraction console;
  quarvel::Set_User_Interaction(&console);
  std::vector<std::string> args(argv + 1, argv + argc);
  // The switch is taken out before the command name is read, so it may stand anywhere on the line;
  // a value it cannot apply ends with status 2.
  if (const auto size = quarvel::Take_MultiImgSize_Switch(args)) {
    if (!quarvel::Apply_MultiImgSize_Switch(*size)) return 2;
  }
  // Help only counts as the first argument here; after a command it selects that command's usage
  // below.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(quarvel::cli::Full_Usage().c_str(), args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  // A command without a usage text is unknown, so every name that passes this check has a Run_
  // function below.
  const auto usage = quarvel::cli::Command_Usage(command);
  if (!usage) {
    std::fprintf(stderr, "quarvel-cli: unknown command '%s'\n%s\n", command.c_str(),
                 quarvel::cli::Usage_Hint("").c_str());
    return 2;
  }
  const auto is_help = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
  // A help argument anywhere after the command wins over running it; the status is 1 only if the
  // usage text cannot be written.
  if (std::any_of(args.begin(), args.end(), is_help)) {
    std::fputs(usage->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  try {
    if (command == "disks") return quarvel::cli::Run_Disks(std::move(args));
    if (command == "cells") return quarvel::cli::Run_Cells(std::move(args));
    if (command == "values") return quarvel::cli::Run_Values(std::move(args), console);
    if (command == "analyze") return quarvel::cli::Run_Analyze(std::move(args), console);
    if (command == "map") return quarvel::cli::Run_Map(std::move(args), console);
    if (command == "export-image") return quarvel::cli::Run_Export_Image(std::move(args), console);
    if (command == "export-series")
      return quarvel::cli::Run_Export_Series(std::move(args), console);
    if (command == "export-xor") return quarvel::cli::Run_Export_Xor(std::move(args), console);
    if (command == "info") return quarvel::cli::Run_Info(std::move(args));
    if (command == "partitions") return quarvel::cli::Run_Partitions(std::move(args));
    if (command == "volumes") return quarvel::cli::Run_Volumes(std::move(args));
    if (command == "dump") return quarvel::cli::Run_Dump(std::move(args));
    if (command == "stats") return quarvel::cli::Run_Stats(std::move(args));
    if (command == "fft") return quarvel::cli::Run_FFT(std::move(args));
    if (command == "convert") return quarvel::cli::Run_Convert(std::move(args), console);
    if (command == "vim-info") return quarvel::cli::Run_Vim_Info(std::move(args));
    if (command == "verify") return quarvel::cli::Run_Verify(std::move(args), console);
    if (command == "raid-detect") return quarvel::cli::Run_Raid_Detect(std::move(args), console);
    // Every known command not named above is handled as a region command.
    return quarvel::cli::Run_Region(std::move(args));
  } catch (const quarvel::cli::TUsageError& e) {
    // Usage errors give status 2 with a hint for this command, the same status as the usage errors
    // caught earlier in main.
    std::fprintf(stderr, "quarvel-cli: %s\n%s\n", e.Message.c_str(),
                 quarvel::cli::Usage_Hint(command).c_str());
    return 2;
  } catch (const std::exception& e) {
    // Any other failure gives status 1 with its message.
    std::fprintf(stderr, "quarvel-cli: %s\n", e.what());
    return 1;
  }
}
