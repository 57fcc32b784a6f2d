/*
 * Holds the usage text as a table of commands, each with its name, synopsis and description, plus
 * a block on what every command accepts. Full_Usage joins all entries in table order and ends with
 * that common block. Command_Usage finds one entry by its exact name and frames it the same way.
 * Usage_Hint builds the one-line pointer to --help. The texts are assembled on each call, and the
 * table is the only state the functions share.
 */
#include "app/cli/usage.h"

namespace quarvel::cli {

namespace {

// One row of the usage table; each field points to a string literal, so a row owns no memory.
struct TCommandUsage {
  // The exact command word; Command_Usage compares it with ==, so it must match the typed command
  // letter for letter.
  const char* Name;
  // Continuation lines of a long synopsis start with the indentation of the full usage.
  const char* Synopsis;
  // Lines indented by six spaces, each ending in a line break.
  const char* Description;
};

// Adding a command means adding a row here. Its position sets where it appears in the full usage.
// Its Description must end with a line break, because Full_Usage appends the next synopsis
// straight after it. Command_Usage returns the first row whose name matches, so a duplicate name
// hides the later row.
constexpr TCommandUsage kCommands[] = {
    {"disks", "disks [--volumes]",
     "      the physical disks of this machine (with --volumes also its volumes): descriptor,\n"
     "      type, size and model; disks that could not be opened are counted on stderr\n"},
    {"cells", "cells FILE [--from N] [--count N]",
     "      one line per 512-byte sector of FILE: the sector number and the cell values\n"
     "      of views 0 to 4 (entropy, entropy diff, data type, mean, dominant frequency)\n"},
    {"values", "values IMAGE --view V [--from S] [--count C] [--qvd FILE] [--yes]",
     "      one cell value of view V per line, from the data file FILE first when given\n"
     "      (--yes: use it even when it was saved for another drive)\n"},
    {"analyze",
     "analyze IMAGE [--views 0,1,2,3,4] -o FILE.qvd [--jobs N] [--resume] [--dry-run]\n"
     "      [--yes]",
     "      evaluates the whole image for the views and saves the values; Ctrl-C stops\n"
     "      and saves what was computed. FILE.qvd must be a new name or a regular file\n"
     "      that the image does not read. --jobs: workers (default: the cores this\n"
     "      process may use); --resume: takes up FILE.qvd of the same image and evaluates\n"
     "      only what it lacks; --dry-run: prints the workers and the memory the run\n"
     "      needs and evaluates nothing; --yes: starts a run that needs more memory than\n"
     "      is available\n"},
    {"map",
     "map IMAGE --view V --width W --height H [--scale S] [--row R | --miniature]\n"
     "      [-o OUT.png] [--yes]",
     "      paints the map as the window would on a W x H paint box scrolled to row R,\n"
     "      as a PNG picture; without -o prints the label texts. --yes accepts the\n"
     "      question of a drive larger than 2 TB\n"},
    {"export-image",
     "export-image IMAGE --view V --width W --height H [--scale S]\n"
     "      [--row R | --miniature] [--yes] -o OUT.png",
     "      the map as map paints it, with the caption strip that the window's Save\n"
     "      image adds: drive, sectors shown, miniature step, pixels per sector, date\n"
     "      and time\n"},
    {"export-series",
     "export-series IMAGE --view V --width W --height H [--scale S]\n"
     "      [--row R | --miniature] [--yes] -o OUT.txt",
     "      the cell value of every point the map shows, one number a line (CR LF); in a\n"
     "      miniature the consecutive sectors from the start, one per point\n"},
    {"export-xor",
     "export-xor IMAGE --view V --width W --height H [--scale S]\n"
     "      [--row R | --miniature] [--yes] [--seed S] -o OUT.txt",
     "      1,000 lines of three sectors drawn at random among those the map shows: each\n"
     "      sector's entropy cell and that of the XOR of the line's sectors so far, as\n"
     "      e,x pairs. --seed (0 to 4294967295) makes the draw repeatable; without it the\n"
     "      seed taken is printed on stderr\n"},
    {"info", "info IMAGE", "      the drive's details, its partitions among them\n"},
    {"partitions", "partitions IMAGE [--json]",
     "      one line per partition under a heading: number, start sector, sectors, type\n"
     "      byte (hex), bootable, extended, GPT type GUID and description, or \"no partition\n"
     "      table\"; --json: an array of objects (empty without a table)\n"},
    {"volumes", "volumes IMAGE [--json]",
     "      the FAT and NTFS volumes found at the partitions' starts (or at sector 0) with\n"
     "      their geometry, or \"no FAT or NTFS volume found\"; --json: an array of objects\n"},
    {"verify", "verify IMAGE.E01",
     "      reads the whole media of an E01 image and compares its MD5 (and SHA1, when\n"
     "      stored) with the hashes stored at acquisition; progress on stderr, exit status\n"
     "      0 when they match, 1 when not or when the media cannot be read\n"},
    {"vim-info", "vim-info FILE.vim",
     "      the schedule of a virtual image, one line per item (virtual sectors, source,\n"
     "      source sectors), and the overlap warnings; no sector is read\n"},
    {"raid-detect",
     "raid-detect MEMBER... [--members N] [--level auto|0|1|5|6] [--sample SECTORS]\n"
     "      [-o OUT.vim] [--json]",
     "      finds the geometry of a RAID set from its members, given in any order: level,\n"
     "      block size, member order, parity rotation and start sector, ranked with the\n"
     "      evidence behind each candidate; --members N counts missing members too (one\n"
     "      for RAID 5, two for RAID 6); --sample: sectors read from each member (default\n"
     "      65536). -o writes the best candidate as a virtual image; OUT.vim must be a new\n"
     "      name or a regular file that is no member\n"},
    {"region", "region IMAGE SECTOR",
     "      the volume and the region of that volume (boot sector, FAT entry, cluster ...)\n"
     "      that SECTOR lies in, as the window shows them while hovering\n"},
    {"dump", "dump IMAGE SECTOR [--count N]",
     "      the bytes of N sectors from SECTOR (default 1) as the viewer's HEX tab shows\n"
     "      them: 16 bytes a line in upper-case hexadecimal and as characters, the sector\n"
     "      number on a sector's first line and :xx offsets on the others; \"??\" for a\n"
     "      sector that cannot be read (reported on stderr, exit status 1)\n"},
    {"stats", "stats IMAGE [--from S] [--count N] [--json]",
     "      the figures of sectors S.. (default: all) as the window shows them for a\n"
     "      selection: extent, mean entropy, share of each data-type class and of unreadable\n"
     "      sectors; --json: one object\n"},
    {"fft", "fft IMAGE SECTOR --view V [--samples N] [--json] [--all]",
     "      the candidate periods of the spectrum of the N sectors (default 512) from\n"
     "      SECTOR in view V, strongest first, one \"period magnitude\" line each; --all\n"
     "      adds the magnitude of every bin from 0 to N div 2 (the period of bin k is\n"
     "      N / k); --json: an object with candidates and, with --all, magnitudes\n"},
    {"convert", "convert SOURCE DEST [--engine 0..3] [--segment-size BYTES] [--force]",
     "      copies SOURCE into a new image DEST: raw, IMZ or IMC by DEST's extension\n"
     "      (--engine: IMC compression, default 3; --segment-size: IMZ segments, default\n"
     "      256 MiB, or the fragment files of raw and IMC images, default one file);\n"
     "      unreadable sectors are written as zeros, listed, and give exit status 3.\n"
     "      DEST must be a new name or a regular file that SOURCE does not read, and an\n"
     "      existing one is replaced only with --force; Ctrl-C leaves nothing behind\n"},
};

// Appended after a blank line to both the full usage and each command's usage. It ends with a line
// break like the descriptions do.
constexpr const char* kCommon =
    "FILE and IMAGE are an image file (raw or split, IMZ, IMC, VIM, E01, VMDK, VHD, VHDX,\n"
    "QCOW2), a disk (DISK0, DISK1 ... as listed by disks) or a volume by its kernel name\n"
    "(sda1, nvme0n1p2, dm-0); disks, volumes and images are only read.\n"
    "\n"
    "options of every command:\n"
    "  --multiimgsize BYTES   size of the fragment files of split images\n"
    "                         (also -multiimgsize:BYTES and /multiimgsize BYTES)\n"
    "  --help                 this command's usage\n";

}  // namespace

std::string Full_Usage() {
  // The heading is followed by a blank line before the list of commands.
  std::string text = "usage: quarvel-cli COMMAND ARGUMENTS\n\ncommands:\n";
  for (const TCommandUsage& c : kCommands)
    text += std::string("  ") + c.Synopsis + "\n" + c.Description;
  // The blank line separates the last description from the common block.
  return text + "\n" + kCommon;
}

std::optional<std::string> Command_Usage(const std::string& Command) {
  // A linear search through the table; an empty or unknown name matches no row.
  for (const TCommandUsage& c : kCommands)
    if (Command == c.Name)
      return std::string("usage: quarvel-cli ") + c.Synopsis + "\n\n" + c.Description + "\n" +
             kCommon;
  return std::nullopt;
}

std::string Usage_Hint(const std::string& Command) {
  // The space is added only together with a command, so an empty command does not leave two spaces
  // before --help.
  return "Try 'quarvel-cli " + (Command.empty() ? std::string() : Command + " ") + "--help'.";
}

}  // namespace quarvel::cli
