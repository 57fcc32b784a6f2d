/*
 * Checks TVolumeDesc, the layout of one FAT12, FAT16, FAT32 or NTFS volume derived from its boot
 * sector. A description is built from a sector number plus either given bytes (Desc_Of, with no
 * drive) or bytes read from a drive, and a sector that is no volume ends the constructor with
 * EAbort. The tests then use the stored layout to map sectors to regions and clusters, turn FAT
 * byte offsets into entry numbers, and build the one-line summary and the explorer's parameter
 * string, whose numbers must fit 32 bits.
 */
#include "fs/volume_desc.h"

#include <gtest/gtest.h>

#include <functional>

#include "boot_sector_builder.h"
#include "drive/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/exceptions.h"
#include "foundation/user_interaction.h"

namespace quarvel {
namespace {

using testing::Fat16_Boot;
using testing::Fat32_Boot;
using testing::FatBoot;
using testing::NtfsBoot;
using testing::SectorBytes;

// Describes the given bytes as if they lay at sector at, with no drive attached.
TVolumeDesc Desc_Of(const SectorBytes& s, int64_t at) {
  return TVolumeDesc(nullptr, at, s.data());
}

// The layout every field of a description spells out; 0 for what the type does not use.
struct Layout {
  uint8_t FS;
  const char* Name;
  int64_t Sector0, Cluster0, ClusterSize, Fat1, Fat2, SecsInFat, RootDirCluster, RootDirSector;
  int32_t RootDirEntries;
  int64_t DataRegion, Mft1stCluster, MftMirr1stCluster, MftRecSize, IndexRecSize, SecsInVolume;
};

// Compares every field so that a wrong derived value names its field in the failure, labelled with
// what.
void Expect_Layout(const Layout& e, const TVolumeDesc& d, const std::string& what) {
  EXPECT_EQ(e.FS, d.FS) << what;
  EXPECT_EQ(e.Name, d.Name) << what;
  EXPECT_EQ(e.Sector0, d.Sector0) << what;
  EXPECT_EQ(e.Cluster0, d.Cluster0) << what;
  EXPECT_EQ(e.ClusterSize, d.ClusterSize) << what;
  EXPECT_EQ(e.Fat1, d.Fat1) << what;
  EXPECT_EQ(e.Fat2, d.Fat2) << what;
  EXPECT_EQ(e.SecsInFat, d.SecsInFat) << what;
  EXPECT_EQ(e.RootDirCluster, d.RootDirCluster) << what;
  EXPECT_EQ(e.RootDirSector, d.RootDirSector) << what;
  EXPECT_EQ(e.RootDirEntries, d.RootDirEntries) << what;
  EXPECT_EQ(e.DataRegion, d.DataRegion) << what;
  EXPECT_EQ(e.Mft1stCluster, d.Mft1stCluster) << what;
  EXPECT_EQ(e.MftMirr1stCluster, d.MftMirr1stCluster) << what;
  EXPECT_EQ(e.MftRecSize, d.MftRecSize) << what;
  EXPECT_EQ(e.IndexRecSize, d.IndexRecSize) << what;
  EXPECT_EQ(e.SecsInVolume, d.SecsInVolume) << what;
}

TEST(TVolumeDesc, BuildsTheGeometryOfEachVolumeType) {
  // FAT16 at 100 with 4 reserved sectors gives Fat1 at 104 and Fat2 at 104 + 32 = 136, with the
  // root directory at 168. The 512 root entries of 32 bytes fill 32 sectors, so data starts at
  // 200, and cluster 0 lies two clusters of 4 earlier, at 192.
  FatBoot fat16 = Fat16_Boot();
  fat16.Reserved = 4;
  FatBoot fat12 = Fat16_Boot();
  fat12.Label = "FAT12";
  fat12.Spc = 1;
  // The floppy has 1 reserved sector and two FATs of 9 sectors, and its 224 root entries fill 14
  // sectors. Data therefore starts at 1 + 18 + 14 = 33, and cluster 0 is at 31.
  fat12.Total16 = 2880;
  fat12.SecsPerFat16 = 9;
  fat12.RootEntries = 224;
  // With 40-sector FATs from sector 32, Fat2 is at 72 and data at 112; cluster 0 is two 8-sector
  // clusters earlier, at 96.
  FatBoot fat32_small_field = Fat32_Boot();
  fat32_small_field.SecsPerFat16 = 40;  // the 16-bit field wins when set
  NtfsBoot ntfs_4k;
  ntfs_4k.BytesPerSector = 4096;
  ntfs_4k.Spc = 1;
  // 3070 sectors of 4096 bytes are 24560 sectors of 512 bytes, and one 4096-byte sector per
  // cluster becomes a ClusterSize of 8.
  ntfs_4k.SecsInVolume = 3070;
  ntfs_4k.MftRec = 1;
  ntfs_4k.IndexRec = 1;
  NtfsBoot ntfs_1k;
  // Positive record sizes count clusters: 1 cluster of 2 sectors is 1024 bytes, and 4 clusters are
  // 4096 bytes.
  ntfs_1k.Spc = 2;
  ntfs_1k.MftRec = 1;
  ntfs_1k.IndexRec = 4;
  struct Case {
    const char* What;
    SectorBytes Sector;
    int64_t At;
    Layout Expected;
  };
  // FAT32 at 2048 has 32 reserved sectors, which put Fat1 at 2080; its 500-sector FATs put Fat2 at
  // 2580 and data at 3080, and cluster 2 there is the root directory. NTFS keeps Cluster0 at the
  // boot sector and fills only the MFT fields.
  const Case cases[] = {
      {"FAT16",
       fat16.Bytes(),
       100,
       {16, "BOOT16", 100, 192, 4, 104, 136, 32, 0, 168, 512, 200, 0, 0, 0, 0, 32768}},
      {"FAT12 floppy",
       fat12.Bytes(),
       0,
       {12, "BOOT16", 0, 31, 1, 1, 10, 9, 0, 19, 224, 33, 0, 0, 0, 0, 2880}},
      {"FAT32",
       Fat32_Boot().Bytes(),
       2048,
       {32, "BOOT32", 2048, 3064, 8, 2080, 2580, 500, 2, 3080, 0, 3080, 0, 0, 0, 0, 500000}},
      {"FAT32 with 16-bit FAT size",
       fat32_small_field.Bytes(),
       0,
       {32, "BOOT32", 0, 96, 8, 32, 72, 40, 2, 112, 0, 112, 0, 0, 0, 0, 500000}},
      {"NTFS",
       NtfsBoot{}.Bytes(),
       63,
       {7, "NTFS", 63, 63, 8, 0, 0, 0, 0, 0, 0, 0, 4, 1535, 1024, 4096, 24575}},
      // Sizes in declared sectors become 512-byte sectors, as the map counts.
      {"NTFS with 4096-byte sectors",
       ntfs_4k.Bytes(),
       2048,
       {7, "NTFS", 2048, 2048, 8, 0, 0, 0, 0, 0, 0, 0, 4, 1535, 4096, 4096, 24560}},
      {"NTFS with records in clusters",
       ntfs_1k.Bytes(),
       0,
       {7, "NTFS", 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 1535, 1024, 4096, 24575}},
  };
  for (const auto& c : cases) {
    const TVolumeDesc d = Desc_Of(c.Sector, c.At);
    Expect_Layout(c.Expected, d, c.What);
    EXPECT_EQ(c.Sector, d.OriginalBootSector) << c.What;
    EXPECT_EQ("", d.DriveLetter) << c.What << ": letters are the retrieval's business";
    // The last sector counts inclusively: FAT16 at 100 with 32768 sectors ends at 32867.
    EXPECT_EQ(c.Expected.Sector0 + c.Expected.SecsInVolume - 1, d.Last_Sector()) << c.What;
    EXPECT_EQ(c.Expected.SecsInVolume, d.Total_Sectors()) << c.What;
  }
}

TEST(TVolumeDesc, AFat16LabelOnAFat12SizedVolumeMakesAFat12Description) {
  FatBoot b = Fat16_Boot();
  b.Spc = 1;
  b.Total16 = 4000;
  const TVolumeDesc d = Desc_Of(b.Bytes(), 0);
  // The width follows the cluster count rather than the label, while Name stays BOOT16.
  EXPECT_EQ(12, d.FS);
  EXPECT_EQ("BOOT16", d.Name);
  // Fat1 + 1 is byte 512 of the FAT, which is entry 341 when entries are 12 bits wide.
  EXPECT_EQ("Fat1 x155 (341)", d.Sector_To_Region_Info(d.Fat1 + 1)) << "FAT12 entries";
}

TEST(TVolumeDesc, SectorsThatAreNoVolumeAbortSilently) {
  struct Case {
    const char* What;
    SectorBytes Sector;
  };
  FatBoot no_ext = Fat16_Boot();
  no_ext.ExtSignature = 0;
  FatBoot fat32_spc1 = Fat32_Boot();
  fat32_spc1.Spc = 1;
  FatBoot fat16_bps0 = Fat16_Boot();
  fat16_bps0.BytesPerSector = 0;
  FatBoot fat16_spc0 = Fat16_Boot();
  fat16_spc0.Spc = 0;
  FatBoot fat16_spc3 = Fat16_Boot();
  fat16_spc3.Spc = 3;
  FatBoot one_fat = Fat16_Boot();
  one_fat.Fats = 1;
  NtfsBoot huge_ntfs;
  huge_ntfs.SecsInVolume = int64_t{1} << 40;
  NtfsBoot no_name;
  no_name.Magic = "MSDOS5.0";
  NtfsBoot no_signature;
  no_signature.Signature = 0;
  // FAT and NTFS rejections alike, from an all-zero sector to a 2^40-sector NTFS volume, end in
  // the same EAbort.
  const Case cases[] = {
      {"zeros", SectorBytes{}},
      {"FAT16 without the extended boot signature", no_ext.Bytes()},
      {"FAT32 with 1 sector per cluster", fat32_spc1.Bytes()},
      {"0 bytes per sector", fat16_bps0.Bytes()},
      {"0 sectors per cluster", fat16_spc0.Bytes()},
      {"3 sectors per cluster", fat16_spc3.Bytes()},
      {"one FAT", one_fat.Bytes()},
      {"NTFS of 2^40 sectors", huge_ntfs.Bytes()},
      {"NTFS geometry without the NTFS name", no_name.Bytes()},
      {"NTFS name without the boot signature", no_signature.Bytes()},
  };
  for (const auto& c : cases) EXPECT_THROW(Desc_Of(c.Sector, 0), EAbort) << c.What;
}

TEST(TVolumeDesc, NtfsClusterSizesOutsideThePowersOfTwoAreRefused) {
  // These are reported as an ENotifyException with a message instead. 0 sectors per cluster fails
  // here although Is_Ntfs_Plausible accepts it.
  for (uint8_t spc : {0, 3, 255}) {
    NtfsBoot b;
    b.Spc = spc;
    try {
      Desc_Of(b.Bytes(), 0);
      ADD_FAILURE() << int{spc} << " sectors per cluster accepted";
    } catch (const ENotifyException& e) {
      EXPECT_EQ("Cannot create volume information", e.Message());
    }
  }
  NtfsBoot b;
  b.BytesPerSector = 4096;
  b.Spc = 64;  // 512 sectors of 512 bytes do not fit a byte
  EXPECT_THROW(Desc_Of(b.Bytes(), 0), ERangeError);
}

TEST(TVolumeDesc, ReadsTheBootSectorFromTheDriveWhenNotHandedOne) {
  // The 200-sector image has the FAT16 sector at 5, so with its single reserved sector the first
  // FAT is at 6.
  TMemoryDrive drive(testing::Image_With(200, 5, Fat16_Boot().Bytes()));
  const TVolumeDesc d(&drive, 5);
  EXPECT_EQ(&drive, d.Drive);
  EXPECT_EQ(6, d.Fat1);
  EXPECT_EQ(Fat16_Boot().Bytes(), d.OriginalBootSector);
  EXPECT_THROW(TVolumeDesc(&drive, 4), EAbort) << "an empty sector";
  EXPECT_THROW(TVolumeDesc(&drive, 200), EAbort) << "beyond the drive";
  // A negative sector is refused like one past the end.
  EXPECT_THROW(TVolumeDesc(&drive, -1), EAbort);
  EXPECT_THROW(TVolumeDesc(nullptr, 5), EAbort) << "nothing to read from";
  const auto sector = Fat16_Boot().Bytes();
  EXPECT_THROW(TVolumeDesc(nullptr, INT64_MAX, sector.data()), EAbort) << "beyond any drive";
  EXPECT_THROW(TVolumeDesc(nullptr, -2048, sector.data()), EAbort);
}

TEST(TVolumeDesc, ABootSectorThatCannotBeReadAbortsSilently) {
  testing::TScriptedInteraction ui;
  TMemoryDrive drive(testing::Image_With(200, 5, Fat16_Boot().Bytes()));
  // Reading sector 5 fails with error 23; answering the prompt with mrCancel makes the constructor
  // give up with EAbort.
  drive.Fail_Reads({5}, 23);
  ui.Answer(mrCancel);
  EXPECT_THROW(TVolumeDesc(&drive, 5), EAbort);
  EXPECT_EQ(1u, ui.Messages.size()) << "the drive's error policy was asked";
}

TEST(TVolumeDesc, BootSectorsBeyond2To31SectorsKeepTheirPlace) {
  // 2^32 + 5 has the same low 32 bits as sector 5, which must stay outside this volume.
  const int64_t at = (int64_t{1} << 32) + 5;
  const TVolumeDesc d = Desc_Of(Fat16_Boot().Bytes(), at);
  EXPECT_EQ(at, d.Sector0);
  EXPECT_EQ(at + 1, d.Fat1);
  EXPECT_EQ("Boot sector", d.Sector_To_Region_Info(at));
  EXPECT_EQ("Invalid", d.Sector_To_Region_Info(5));
  // Cluster 2 of this volume lies beyond 2^31, so the conversion throws rather than return a
  // cut-down sector number.
  EXPECT_THROW(d.Cluster_To_Sector(2), ERangeError);
  EXPECT_THROW(d.Get_Fathomer_Param(false), ERangeError) << "the explorer takes 32 bits";
}

struct RegionCase {
  int64_t Sector;
  TRegionType Region;
  const char* Text;
};

// Checks both the region kind and its text for each sector, labelled with the volume's name.
void Expect_Regions(const TVolumeDesc& d, std::initializer_list<RegionCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.Region, d.Sector_To_Region(c.Sector)) << d.Name << " sector " << c.Sector;
    EXPECT_EQ(c.Text, d.Sector_To_Region_Info(c.Sector)) << d.Name << " sector " << c.Sector;
  }
}

// FAT32 entries are 4 bytes, 128 per sector, so 3079, the last Fat2 sector, starts at entry 499 x
// 128 = 63872. NTFS at 63 counts clusters of 8 from its boot sector, so 95 is 32 sectors on, in
// cluster 4.
TEST(TVolumeDesc, TellsTheRegionOfEverySector) {
  // FAT16 entries are 2 bytes, 256 per sector, so sector 135 starts at entry 31 x 256 = 7936.
  // Clusters are 4 sectors from 192, so sector 100000 is in cluster (100000 - 192) / 4 = 24952.
  FatBoot fat16 = Fat16_Boot();
  fat16.Reserved = 4;
  // Fat1 104, Fat2 136, root directory 168, cluster 2 at 200.
  Expect_Regions(Desc_Of(fat16.Bytes(), 100), {{99, reg_Invalid, "Invalid"},
                                               {100, reg_BootRecord, "Boot sector"},
                                               {101, reg_Reserved, "Reserved"},
                                               {103, reg_Reserved, "Reserved"},
                                               {104, reg_Fat1, "Fat1 x0000 (0)"},
                                               {105, reg_Fat1, "Fat1 x0100 (256)"},
                                               {135, reg_Fat1, "Fat1 x1F00 (7936)"},
                                               {136, reg_Fat2, "Fat2 x0000 (0)"},
                                               {167, reg_Fat2, "Fat2 x1F00 (7936)"},
                                               {168, reg_RootDir, "Root directory"},
                                               {199, reg_RootDir, "Root directory"},
                                               {200, reg_Cluster, "Cluster x00000002 (2)"},
                                               {203, reg_Cluster, "Cluster x00000002 (2)"},
                                               {204, reg_Cluster, "Cluster x00000003 (3)"},
                                               {100000, reg_Cluster, "Cluster x00006178 (24952)"}});
  // With 12-sector FATs from sector 1, Fat2 starts at 13. Sector 4 is byte 1536 of the FAT, which
  // is entry 1024 when entries are 12 bits wide.
  FatBoot fat12 = Fat16_Boot();
  fat12.Label = "FAT12";
  fat12.SecsPerFat16 = 12;
  Expect_Regions(Desc_Of(fat12.Bytes(), 0), {{1, reg_Fat1, "Fat1 x000 (0)"},
                                             {2, reg_Fat1, "Fat1 x155 (341)"},
                                             {4, reg_Fat1, "Fat1 x400 (1024)"},
                                             {13, reg_Fat2, "Fat2 x000 (0)"}});
  // Fat1 2080, Fat2 2580, cluster 2 (the root directory) at 3080; no root-directory region.
  Expect_Regions(Desc_Of(Fat32_Boot().Bytes(), 2048),
                 {{2049, reg_Reserved, "Reserved"},
                  {2081, reg_Fat1, "Fat1 x00000080 (128)"},
                  {2580, reg_Fat2, "Fat2 x00000000 (0)"},
                  {3079, reg_Fat2, "Fat2 x0000F980 (63872)"},
                  {3080, reg_Cluster, "Cluster x00000002 (2)"},
                  {3088, reg_Cluster, "Cluster x00000003 (3)"}});
  // NTFS counts clusters from its boot sector.
  Expect_Regions(Desc_Of(NtfsBoot{}.Bytes(), 63), {{62, reg_Invalid, "Invalid"},
                                                   {63, reg_BootRecord, "Boot sector"},
                                                   {64, reg_Cluster, "Cluster x00000000 (0)"},
                                                   {95, reg_Cluster, "Cluster x00000004 (4)"}});
}

TEST(TVolumeDesc, ConvertsBetweenClustersAndSectors) {
  FatBoot fat16 = Fat16_Boot();
  fat16.Reserved = 4;
  TVolumeDesc d = Desc_Of(fat16.Bytes(), 100);  // cluster 0 at 192, 4 sectors each
  EXPECT_EQ(200, d.Cluster_To_Sector(2));
  EXPECT_EQ(192, d.Cluster_To_Sector(0));
  // Negative clusters are accepted and fall before cluster 0.
  EXPECT_EQ(188, d.Cluster_To_Sector(-1));
  // 4 x 0x7FFFFFFF sectors past 192 do not fit, which raises ERangeError.
  EXPECT_THROW(d.Cluster_To_Sector(0x7FFFFFFF), ERangeError);
  EXPECT_EQ(2, d.Sector_To_Cluster(203));
  EXPECT_EQ(0, d.Sector_To_Cluster(189)) << "truncates towards 0";
  // (187 - 192) / 4 is -5 / 4, which truncates to -1.
  EXPECT_EQ(-1, d.Sector_To_Cluster(187));
  // Sector 232 is 40 sectors past cluster 0, that is 10 clusters.
  EXPECT_EQ("x0000000A (10)", d.Sector_To_Cluster_Info(232));
  // With a zero cluster size the conversion raises an ENotifyException carrying this text instead
  // of dividing.
  d.ClusterSize = 0;
  try {
    d.Sector_To_Cluster(200);
    ADD_FAILURE() << "no error for a zero cluster size";
  } catch (const ENotifyException& e) {
    EXPECT_EQ("Cluster_To_Sector: Division by 0", e.Message());
  }
}

TEST(TVolumeDesc, FatByteOffsetsBecomeEntryNumbersOfTheFatWidth) {
  struct Case {
    uint8_t FS;
    int64_t Offset;
    int64_t Entry;
    const char* Text;
  };
  // FAT12 entries take 1.5 bytes, so entry = offset x 2 / 3: offset 1 is still in entry 0, and
  // 6143 gives 4095. FAT16 divides by 2 and FAT32 by 4. The hex part has 3, 4 or 8 digits by
  // width, and more when the number needs them, as 2^38 does.
  const Case cases[] = {
      {12, 0, 0, "x000 (0)"},
      {12, 1, 0, "x000 (0)"},
      {12, 2, 1, "x001 (1)"},
      {12, 3, 2, "x002 (2)"},
      {12, 512, 341, "x155 (341)"},
      {12, 6143, 4095, "xFFF (4095)"},
      {16, 512, 256, "x0100 (256)"},
      {16, 131071, 65535, "xFFFF (65535)"},
      {32, 512, 128, "x00000080 (128)"},
      {32, int64_t{1} << 40, int64_t{1} << 38, "x4000000000 (274877906944)"},
  };
  TVolumeDesc d = Desc_Of(Fat16_Boot().Bytes(), 0);
  for (const auto& c : cases) {
    // Only FS decides the width here; the rest of the FAT16 description stays as it is.
    d.FS = c.FS;
    EXPECT_EQ(c.Entry, d.FatOffset_To_EntryNo(c.Offset)) << int{c.FS} << " " << c.Offset;
    EXPECT_EQ(c.Text, d.FatOffset_To_EntryNo_Info(c.Offset)) << int{c.FS} << " " << c.Offset;
  }
}

TEST(TVolumeDesc, VolumeTextNamesLetterSizeTypeClusterAndStart) {
  TVolumeDesc fat16 = Desc_Of(Fat16_Boot().Bytes(), 2048);
  fat16.DriveLetter = "C:";
  // 32768 sectors of 512 bytes are 16 MB. The MB figure is rounded: NTFS's 24575 sectors come to
  // 11.9995 MB and print as 12.
  EXPECT_EQ("C: 16 MB (32,768 sectors), FAT16, 4 sec/cluster, start at 2,048", fat16.Get_Info2());
  TVolumeDesc fat32 = Desc_Of(Fat32_Boot().Bytes(), 1050000);
  fat32.DriveLetter = "?:";
  EXPECT_EQ("?: 244 MB (500,000 sectors), FAT32, 8 sec/cluster, start at 1,050,000",
            fat32.Get_Info2());
  TVolumeDesc ntfs = Desc_Of(NtfsBoot{}.Bytes(), 0);
  ntfs.DriveLetter = "?:";
  EXPECT_EQ("?: 12 MB (24,575 sectors), NTFS, 8 sec/cluster, start at 0", ntfs.Get_Info2());
}

TEST(TVolumeDesc, ExplorerParametersDescribeTheVolume) {
  FatBoot fat16 = Fat16_Boot();
  fat16.Reserved = 4;
  const TVolumeDesc d16 = Desc_Of(fat16.Bytes(), 100);
  // In this string s0 is the first FAT minus one (104 - 1 = 103), not the Sector0 of 100. The
  // second fs= carries the FAT size, 32 sectors here.
  EXPECT_EQ("/Vname=BOOT16,fs=16,s0=103,c0=192,cs=4,f1=104,f2=136,fs=32,rc=0,rs=168,re=512,dr=200",
            d16.Get_Fathomer_Param(false));
  // With true, the sector to open is appended: the root directory at 168 for FAT16, and for NTFS
  // the MFT's first sector, 63 + 4 x 8 = 95.
  EXPECT_EQ(
      "/Vname=BOOT16,fs=16,s0=103,c0=192,cs=4,f1=104,f2=136,fs=32,rc=0,rs=168,re=512,dr=200"
      " /s168 /w3",
      d16.Get_Fathomer_Param(true));
  FatBoot fat12 = Fat16_Boot();
  fat12.Label = "FAT12";
  // The FAT12 label on the default FAT16 layout at sector 0 changes only the first fs= value.
  EXPECT_EQ("/Vname=BOOT16,fs=12,s0=0,c0=89,cs=4,f1=1,f2=33,fs=32,rc=0,rs=65,re=512,dr=97",
            Desc_Of(fat12.Bytes(), 0).Get_Fathomer_Param(false));
  EXPECT_EQ(
      "/Vname=BOOT32,fs=32,s0=2048,c0=3064,cs=8,f1=2080,f2=2580,fs=500,rc=2,rs=3080,re=0,dr=3080",
      Desc_Of(Fat32_Boot().Bytes(), 2048).Get_Fathomer_Param(false));
  const TVolumeDesc nt = Desc_Of(NtfsBoot{}.Bytes(), 63);
  EXPECT_EQ("/Vname=NTFS,fs=7,s0=63,c0=63,cs=8,m1=4,m2=1535,ms=1024,is=4096",
            nt.Get_Fathomer_Param(false));
  EXPECT_EQ("/Vname=NTFS,fs=7,s0=63,c0=63,cs=8,m1=4,m2=1535,ms=1024,is=4096 /s95 /w11",
            nt.Get_Fathomer_Param(true));
  NtfsBoot far_mft;
  far_mft.Mft = int64_t{1} << 30;  // its first sector, 2^33 + 63, is no 32-bit number
  // The MFT's first sector, 63 + 2^30 x 8, is beyond 32 bits, so building the string throws.
  EXPECT_THROW(Desc_Of(far_mft.Bytes(), 63).Get_Fathomer_Param(false), ERangeError);
}

TEST(TVolumeDesc, ExplorerParametersOfFat32CountFromThirtyTwoReservedSectors) {
  // The explorer assumes 32 reserved sectors before the first FAT; the volume start it is told
  // follows from that, never below sector 0. The last three numbers are 32-bit for it.
  const auto fat32 = [](uint16_t reserved, uint32_t root_cluster) {
    FatBoot b = Fat32_Boot();
    b.Reserved = reserved;
    b.RootCluster = root_cluster;
    return b.Bytes();
  };
  constexpr int64_t kLastDrAt = 2147483647 - 1032;  // cluster 2 starts at the largest int32
  struct Case {
    const char* What;
    SectorBytes Sector;
    int64_t At;
    const char* Expected;  // nullptr: ERangeError
  };
  // With 6 reserved at 2048, Fat1 is at 2054, so s0 = 2054 - 32 = 2022; at sector 0 the same sum
  // would be -26 and is clamped to 0. One sector past kLastDrAt, the data region reaches 2^31.
  // Root cluster 2^28 puts the root directory about 2^31 sectors past the data region, and
  // 0x80000000 is itself out of int32 range.
  const Case cases[] = {
      // With 32 reserved sectors the start is the volume's own (see above).
      {"6 reserved", fat32(6, 2), 2048,
       "/Vname=BOOT32,fs=32,s0=2022,c0=3038,cs=8,f1=2054,f2=2554,fs=500,rc=2,rs=3054,re=0,dr=3054"},
      {"6 reserved at sector 0", fat32(6, 2), 0,
       "/Vname=BOOT32,fs=32,s0=0,c0=990,cs=8,f1=6,f2=506,fs=500,rc=2,rs=1006,re=0,dr=1006"},
      {"cluster 2 at the largest 32-bit sector", fat32(32, 2), kLastDrAt,
       "/Vname=BOOT32,fs=32,s0=2147482615,c0=2147483631,cs=8,f1=2147482647,f2=2147483147,"
       "fs=500,rc=2,rs=2147483647,re=0,dr=2147483647"},
      {"cluster 2 one sector further", fat32(32, 0), kLastDrAt + 1, nullptr},
      {"root directory beyond 32 bits", fat32(32, 1u << 28), 2048, nullptr},
      {"root cluster beyond 32 bits", fat32(32, 0x80000000u), 2048, nullptr},
  };
  for (const Case& c : cases) {
    // Descriptions build without error even when only their explorer string is out of range.
    const TVolumeDesc d = Desc_Of(c.Sector, c.At);
    if (c.Expected == nullptr)
      EXPECT_THROW(d.Get_Fathomer_Param(false), ERangeError) << c.What;
    else
      EXPECT_EQ(c.Expected, d.Get_Fathomer_Param(false)) << c.What;
  }
}

}  // namespace
}  // namespace quarvel
