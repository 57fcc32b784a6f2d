/*
 * Implements the info, partitions, volumes and region commands, each opening the image or drive
 * named in its arguments through Open_Drive_Target and returning 1 when that gives no drive.
 * Partitions come from the drive's own partition list. Volumes come from Retrieve_Boot_Sectors
 * over that list's boot sectors, wrapped by Volumes_Of so no caller tests for null. Volume_Json
 * names a volume's fields once, so the JSON array and the text listing show the same keys in the
 * same order.
 */
#include "app/cli/volume_commands.h"

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "drive/drive_list.h"
#include "drive/low_level_drive.h"
#include "drive/part_item.h"
#include "drive/part_list.h"
#include "foundation/format.h"
#include "foundation/info_markup.h"
#include "fs/retrieve_boot_sectors.h"

namespace quarvel::cli {

namespace {

void Print(const std::string& text) {
  // Writes the bytes exactly as given, with no formatting pass, so a percent sign in a volume name
  // or partition description prints literally.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// The volume descriptions the window would build for Drive; never null.
std::unique_ptr<TVolumeDescs> Volumes_Of(TLowLevelDrive& drive) {
  // A null result becomes an empty list, so callers may use Count, Get, Get_Info and Get_Region
  // without a check; a drive without FAT or NTFS volumes then reads as zero volumes.
  auto descs = Retrieve_Boot_Sectors(drive, drive.Get_Part_List_BootSectors(), Shared_Drive_List());
  return descs ? std::move(descs) : std::make_unique<TVolumeDescs>();
}

nlohmann::ordered_json Volume_Json(const TVolumeDesc& v) {
  // ordered_json keeps insertion order, which Run_Volumes relies on to print the keys in this
  // order; Info goes last because the text output prints it as the heading instead.
  return {{"DriveLetter", v.DriveLetter},
          {"Name", v.Name},
          {"FS", v.FS},
          {"Sector0", v.Sector0},
          {"Cluster0", v.Cluster0},
          {"ClusterSize", v.ClusterSize},
          {"Fat1", v.Fat1},
          {"Fat2", v.Fat2},
          {"SecsInFat", v.SecsInFat},
          {"RootDirCluster", v.RootDirCluster},
          {"RootDirSector", v.RootDirSector},
          {"RootDirEntries", v.RootDirEntries},
          {"DataRegion", v.DataRegion},
          {"Mft1stCluster", v.Mft1stCluster},
          {"MftMirr1stCluster", v.MftMirr1stCluster},
          {"MftRecSize", v.MftRecSize},
          {"IndexRecSize", v.IndexRecSize},
          {"SecsInVolume", v.SecsInVolume},
          {"Info", v.Get_Info2()}};
}

}  // namespace

int Run_Info(std::vector<std::string> args) {
  const TDriveTarget target = Open_Drive_Target(Take_Image(args, "info"));
  if (!target.Drive) return 1;
  // The details list the partitions once the drive has read its table.
  target.Drive->Get_Part_List(true, false);
  Print(Info_To_Text(target.Drive->Info_Details_QVX(false)));
  Print("\n");
  return 0;
}

int Run_Partitions(std::vector<std::string> args) {
  const bool json = Take_Flag(args, "--json");
  const TDriveTarget target = Open_Drive_Target(Take_Image(args, "partitions"));
  if (!target.Drive) return 1;
  // Get_Part_List may give null; count then stays 0, and the loop below never dereferences list.
  const TPartList* list = target.Drive->Get_Part_List(true, false);
  const int count = list ? list->Count() : 0;
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  if (!json) {
    // Silence would read as a failure: say what was found, and above a table what each
    // column is.
    if (count == 0) Print("no partition table\n");
    if (count > 0)
      Print(Format("%3s %12s %12s  %2s  %-8s %-8s %-36s %s\n",
                   {"No.", "Start", "Sectors", "Id", "Boot", "Extended", "GUID", "Description"}));
  }
  for (int i = 0; i < count; ++i) {
    const TPartItem& p = *list->Get_PartItem(i);
    if (json) {
      items.push_back({{"PartitionNumber", p.PartitionNumber},
                       {"StartSector", p.StartSector},
                       {"Sectors", p.Sectors},
                       {"PartitionType", p.PartitionType},
                       {"Bootable", p.Bootable},
                       {"Extended", p.Extended},
                       {"GUID", p.GUID},
                       {"Desc", p.Desc}});
    } else {
      // %2.2x prints the partition type as two hex digits, e.g. 7 as 07; an empty GUID is shown as
      // a dash so its column is never blank.
      Print(Format("%3d %12d %12d  %2.2x  %-8s %-8s %-36s %s\n",
                   {p.PartitionNumber, p.StartSector, p.Sectors, p.PartitionType,
                    p.Bootable ? "bootable" : "-", p.Extended ? "extended" : "-",
                    p.GUID.empty() ? "-" : p.GUID, p.Desc}));
    }
  }
  // In JSON mode nothing else reaches stdout, so a drive without partitions prints just an empty
  // array, [].
  if (json) Print(items.dump(2) + "\n");
  return 0;
}

int Run_Volumes(std::vector<std::string> args) {
  const bool json = Take_Flag(args, "--json");
  const TDriveTarget target = Open_Drive_Target(Take_Image(args, "volumes"));
  if (!target.Drive) return 1;
  const auto descs = Volumes_Of(*target.Drive);
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  if (!json) {
    const int found = descs->Count();
    // e.g. found = 3 prints "3 FAT or NTFS volumes found:"; 0 and 1 have their own texts so the
    // noun agrees with the count.
    Print(found == 0   ? std::string("no FAT or NTFS volume found\n")
          : found == 1 ? std::string("1 FAT or NTFS volume found:\n")
                       : Format("%d FAT or NTFS volumes found:\n", {found}));
  }
  for (int i = 0; i < descs->Count(); ++i) {
    nlohmann::ordered_json item = Volume_Json(descs->Get(i));
    if (json) {
      items.push_back(std::move(item));
      continue;
    }
    // The Info text is the heading; the other keys follow as indented lines, strings printed bare
    // and numbers or booleans through dump.
    Print(item["Info"].get<std::string>() + "\n");
    for (const auto& [key, value] : item.items())
      if (key != "Info")
        Print("  " + key + ": " + (value.is_string() ? value.get<std::string>() : value.dump()) +
              "\n");
  }
  if (json) Print(items.dump(2) + "\n");
  return 0;
}

int Run_Region(std::vector<std::string> args) {
  Reject_Unknown_Options(args);
  if (args.size() != 2) throw TUsageError{"region expects an IMAGE and a SECTOR"};
  // SECTOR is parsed before the drive is opened, so a bad number is a usage error that never
  // touches the image.
  const auto sector = Parse_Count(args[1]);
  if (!sector) throw TUsageError{"SECTOR must be a whole number, not '" + args[1] + "'"};
  const TDriveTarget target = Open_Drive_Target(args[0]);
  if (!target.Drive) return 1;
  // Valid sectors run from 0 to Total_Sectors minus 1: on a drive of 1000 sectors, 1000 is refused
  // with exit status 1.
  if (*sector >= target.Drive->Total_Sectors()) {
    std::fprintf(stderr, "quarvel-cli: sector %lld lies beyond the drive's %lld sectors\n",
                 static_cast<long long>(*sector),
                 static_cast<long long>(target.Drive->Total_Sectors()));
    return 1;
  }
  const auto descs = Volumes_Of(*target.Drive);
  Print("Volume: " + descs->Get_Info(*sector) + "\n");
  Print("Region: " + descs->Get_Region(*sector) + "\n");
  return 0;
}

}  // namespace quarvel::cli
