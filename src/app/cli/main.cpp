#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/cells_command.h"
#include "app/cli/cli_args.h"
#include "app/cli/console_interaction.h"
#include "app/cli/convert_command.h"
#include "app/cli/disks_command.h"
#include "app/cli/map_commands.h"
#include "app/cli/volume_commands.h"
#include "foundation/exceptions.h"
#include "image/image_settings.h"

namespace {

constexpr const char* kUsage =
    "usage: quarvel-cli COMMAND ARGUMENTS\n"
    "\n"
    "commands:\n"
    "  disks [--volumes]\n"
    "      the physical disks of this machine (with --volumes also its volumes): descriptor,\n"
    "      type, size and model; disks that could not be opened are counted on stderr\n"
    "  cells FILE [--from N] [--count N]\n"
    "      one line per 512-byte sector of FILE: the sector number and the cell values\n"
    "      of views 0 to 4 (entropy, entropy diff, data type, mean, dominant frequency)\n"
    "  values IMAGE --view V [--from S] [--count C] [--qvd FILE] [--yes]\n"
    "      one cell value of view V per line, from the data file FILE first when given\n"
    "      (--yes: use it even when it was saved for another drive)\n"
    "  analyze IMAGE [--views 0,1,2,3,4] -o FILE.qvd\n"
    "      evaluates the whole image for the views and saves the values; Ctrl-C stops\n"
    "      and saves what was computed\n"
    "  map IMAGE --view V --width W --height H [--scale S] [--row R] [--miniature]\n"
    "      [-o OUT.png] [--yes]\n"
    "      paints the map as the window would on a W x H paint box scrolled to row R,\n"
    "      as a PNG picture; without -o prints the label texts\n"
    "  info IMAGE\n"
    "      the drive's details, its partitions among them\n"
    "  partitions IMAGE [--json]\n"
    "      one line per partition: number, start sector, sectors, type byte (hex), bootable,\n"
    "      extended, GPT type GUID and description; --json: an array of objects\n"
    "  volumes IMAGE [--json]\n"
    "      the FAT and NTFS volumes found at the partitions' starts (or at sector 0) with\n"
    "      their geometry; --json: an array of objects\n"
    "  region IMAGE SECTOR\n"
    "      the volume and the region of that volume (boot sector, FAT entry, cluster ...)\n"
    "      that SECTOR lies in, as the window shows them while hovering\n"
    "  convert SOURCE DEST [--engine 0..3] [--segment-size BYTES] [--force]\n"
    "      copies SOURCE into a new image DEST: raw, IMZ or IMC by DEST's extension\n"
    "      (--engine: IMC compression, default 3; --segment-size: IMZ segments, default\n"
    "      256 MiB, or the fragment files of raw and IMC images, default one file);\n"
    "      unreadable sectors are written as zeros, listed, and give exit status 3; an\n"
    "      existing DEST is replaced only with --force; Ctrl-C leaves nothing behind\n"
    "\n"
    "FILE and IMAGE are an image file, a disk (DISK0, DISK1 ... as listed by disks) or a\n"
    "volume by its kernel name (sda1, nvme0n1p2, dm-0); disks and volumes are only read.\n"
    "\n"
    "options of every command:\n"
    "  --multiimgsize BYTES   size of the fragment files of split images\n"
    "                         (also -multiimgsize:BYTES and /multiimgsize BYTES)\n";

}  // namespace

int main(int argc, char** argv) {
  quarvel::cli::TConsoleInteraction console;
  quarvel::Set_User_Interaction(&console);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto size = quarvel::Take_MultiImgSize_Switch(args)) {
    if (!quarvel::Apply_MultiImgSize_Switch(*size)) return 2;
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  try {
    if (command == "disks") return quarvel::cli::Run_Disks(std::move(args));
    if (command == "cells") return quarvel::cli::Run_Cells(std::move(args));
    if (command == "values") return quarvel::cli::Run_Values(std::move(args), console);
    if (command == "analyze") return quarvel::cli::Run_Analyze(std::move(args), console);
    if (command == "map") return quarvel::cli::Run_Map(std::move(args), console);
    if (command == "info") return quarvel::cli::Run_Info(std::move(args));
    if (command == "partitions") return quarvel::cli::Run_Partitions(std::move(args));
    if (command == "volumes") return quarvel::cli::Run_Volumes(std::move(args));
    if (command == "region") return quarvel::cli::Run_Region(std::move(args));
    if (command == "convert") return quarvel::cli::Run_Convert(std::move(args), console);
    std::fprintf(stderr, "quarvel-cli: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    return 2;
  } catch (const quarvel::cli::TUsageError& e) {
    std::fprintf(stderr, "quarvel-cli: %s\n\n%s", e.Message.c_str(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarvel-cli: %s\n", e.what());
    return 1;
  }
}
