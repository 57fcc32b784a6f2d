/*
 * Maps each MBR partition type byte to a display name through a 256-entry table built once on
 * first use, and forms the English ordinals that number partitions in descriptions.
 */
#include "drive/partition_types.h"

#include <array>
#include <utility>

#include "foundation/text_format.h"

namespace quarvel {

namespace {

const std::array<std::string, 256>& Type_Names() {
  // A static local initialized by a lambda is built once, on the first call, and that
  // initialization is thread-safe under C++11; later calls return the same array.
  static const std::array<std::string, 256> names = [] {
    std::array<std::string, 256> t;
    // Every code starts as "Unknown" and is then overwritten by the passes below: 0 becomes empty,
    // the reserved codes "Reserved", the named codes their names.
    t.fill("Unknown");
    t[0x00] = "";
    for (const uint8_t reserved :
         {0x21, 0x23, 0x26, 0x31, 0x33, 0x34, 0x36, 0x71, 0x73, 0x74, 0x76,
          0xA1, 0xA3, 0xA4, 0xB1, 0xB3, 0xB4, 0xB6, 0xE5, 0xE6, 0xF3, 0xF6})
      t[reserved] = "Reserved";
    // Named codes are applied last, so a code that appeared in both lists would end with its name
    // rather than "Reserved".
    const std::pair<uint8_t, const char*> named[] = {
        {0x01, "FAT12"},
        {0x02, "XENIX root"},
        {0x03, "XENIX user"},
        {0x04, "FAT16"},
        {0x05, "DOS Extended"},
        {0x06, "FAT16-Huge"},
        {0x07, "NTFS"},
        {0x08, "OS/2 < V1.3 or DELL drive array or Commodore DOS or AIX"},
        {0x09, "AIX boot or file system"},
        {0x0A, "OS/2 Boot Manager or OPUS or Swap"},
        {0x0B, "FAT32"},
        {0x0C, "FAT32 LBA"},
        {0x0D, "NTFS LBA"},
        {0x0E, "FAT16 LBA"},
        {0x0F, "DOS Extended LBA"},
        {0x10, "OPUS"},
        {0x11, "OS/2 Boot Manager, inactive type 01"},
        {0x12, "Diagnostics"},
        {0x14, "OS/2 Boot Manager, hidden FAT16"},
        {0x16, "OS/2 Boot Manager, hidden FAT16-Huge"},
        {0x17, "OS/2 Boot Manager, hidden NTFS"},
        {0x18, "AST Windows swap file or Compaq System Diagnostics"},
        {0x1B, "Hidden FAT32"},
        {0x1C, "Hidden FAT32 LBA"},
        {0x1E, "Hidden FAT16 LBA"},
        {0x24, "NEC version of MS-DOS"},
        {0x27, "Hidden FAT32 Rescue"},
        {0x3C, "PowerQuest PartitionMagic recovery"},
        {0x3D, "Hidden Netware"},
        {0x40, "Venix 80286"},
        {0x41, "Personal RISC Boot or PowerPC boot"},
        {0x42, "Windows Dynamic Disk"},
        {0x44, "GOBACK partition"},
        {0x4F, "Oberon boot and data"},
        {0x50, "OnTrack Disk Manager (read-only)"},
        {0x51, "OnTrack Disk Manager or Novell"},
        {0x52, "CP/M or Microport"},
        {0x53, "OnTrack Disk Manager (write-only)"},
        {0x54, "OnTrack Disk Manager (DDO)"},
        {0x56, "GoldenBow VFeature"},
        {0x61, "SpeedStor"},
        {0x62, "Available for assignment"},
        {0x63, "UNIX System V/386 or Mach or GNU"},
        {0x64, "Novell 2"},
        {0x65, "Novell 3 or 4"},
        {0x66, "Novell"},
        {0x67, "Novell"},
        {0x68, "Novell"},
        {0x69, "Novell 5"},
        {0x70, "DiskSecure Multi-Boot"},
        {0x75, "PC/IX"},
        {0x80, "Minix (ver. 1.4a and earlier)"},
        {0x81, "Minix (ver. 1.4b and later) or Mitac Advanced Disk Manager or Linux"},
        {0x82, "Prime or Linux swap or Solaris UNIX"},
        {0x83, "Linux"},
        {0x84, "Hibernation partition"},
        {0x85, "Linux Extended"},
        {0x86, "FAT16 volume set"},
        {0x87, "NTFS volume set"},
        {0x8E, "Linux LVM"},
        {0x93, "Ameba file system"},
        {0x94, "Ameba bad block table"},
        {0x99, "Mylex EISA SCSI"},
        {0x9F, "BSD"},
        {0xA0, "Laptop hibernation"},
        {0xA5, "FreeBSD"},
        {0xA6, "OpenBSD"},
        {0xA8, "Mac OS-X"},
        {0xA9, "NetBSD"},
        {0xAB, "Mac OS-X boot"},
        {0xAF, "Mac OS-X HFS"},
        {0xB7, "BSDI file system or secondarily swap"},
        {0xB8, "BSDI swap or secondarily file system"},
        {0xBC, "Acronis backup"},
        {0xBE, "Solaris boot partition"},
        {0xC1, "DR-DOS LOGIN.EXE-secured 12-bit FAT"},
        {0xC2, "BlueSky Innovations boot manager"},
        {0xC3, "BlueSky Innovations boot manager"},
        {0xC4, "DR-DOS LOGIN.EXE-secured 16-bit FAT"},
        {0xC5, "Available for assignment"},
        {0xC6, "DR-DOS LOGIN.EXE-secured Huge"},
        {0xC7, "HPFS FT disabled mirrored partition or Cyrnix Boot"},
        {0xD8, "CP/M 86"},
        {0xDB, "Concurrent DOS, CP/M and CTOS"},
        {0xE1, "Speedstore"},
        {0xE3, "Storage Dimensions"},
        {0xE4, "Speedstore"},
        {0xEB, "BeOS BFS"},
        {0xEE, "GUID Partition Table"},
        {0xF1, "Storage Dimensions"},
        {0xF2, "DOS 3.3+ second partition"},
        {0xF4, "Speedstore or Storage Dimensions"},
        {0xFB, "VMware File System partition"},
        {0xFC, "VMware Swap partition"},
        {0xFD, "Linux RAID partition"},
        {0xFE, "IBM PS/2 IML, LANstep"},
        {0xFF, "Xenix Bad Block Tables"},
    };
    for (const auto& [type, name] : named) t[type] = name;
    return t;
  }();
  return names;
}

}  // namespace

const std::string& Partition_Type_Name(uint8_t Type) {
  // A uint8_t can only be 0 to 255, so indexing the 256-entry table never goes out of range, and
  // the returned reference lives as long as the program.
  return Type_Names()[Type];
}

std::string English_Ordinal(int64_t n) {
  // The negation is done in unsigned arithmetic so that INT64_MIN has a magnitude too; -3 gives
  // magnitude 3 and the suffix "rd".
  const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  // Only the last two digits decide the suffix.
  const uint64_t last_two = magnitude % 100;
  const char* suffix = "th";
  // Examples: 112 leaves 12, inside 11 to 13, so it keeps "th"; 121 leaves 21 and takes "st"; 0
  // takes "th".
  if (last_two < 11 || last_two > 13) {
    switch (last_two % 10) {
      case 1:
        suffix = "st";
        break;
      case 2:
        suffix = "nd";
        break;
      case 3:
        suffix = "rd";
        break;
      default:
        break;
    }
  }
  return Int_To_Str(n) + suffix;
}

}  // namespace quarvel
