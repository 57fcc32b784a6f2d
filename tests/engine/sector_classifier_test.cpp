/*
 * Builds 512-byte sectors with the fixture's builders and local helpers, and checks them against
 * the classifier. Each case of the table is checked twice on the same bytes: Analyze_Dir_Sector
 * gives the directory analysis and Classify_Sector gives the final class. The table shows that a
 * boot signature yields class 6 even over directory or MFT contents. Analysis 1 still yields class
 * 0, while analyses 2 and 3 carry through as the class. Separate tests fix the boundary values of
 * the MFT record, index record and MZ header checks, and the rule that excludes signatures
 * starting with uniform bytes.
 */
#include "engine/sector_classifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "engine/file_signatures.h"
#include "fixtures/sector_builder.h"

namespace quarvel {
namespace {

using testing::Dir_Sector;
using testing::Dot_Entry;
using testing::DotDot_Entry;
using testing::EntryBytes;
using testing::FatEntry;
using testing::IndexHeader;
using testing::Lfn_Entry;
using testing::MftHeader;
using testing::MzHeader;
using testing::SectorBytes;

// A FAT short entry carrying only a name and the low cluster word.
EntryBytes File(std::string_view name, uint16_t cluster) {
  return FatEntry{.Name = name, .ClusterLow = cluster}.Bytes();
}

// Shifts the first seven name bytes right by one and puts the FAT deleted mark 0xE5 in front, so
// "OLD" becomes 0xE5 followed by "OLD" and the eighth name byte is dropped.
EntryBytes Deleted(std::string_view name_after_mark) {
  EntryBytes e = FatEntry{.Name = name_after_mark}.Bytes();
  std::memmove(&e[1], &e[0], 7);
  e[0] = 0xE5;
  return e;
}

SectorBytes Filled(uint8_t value) {
  SectorBytes s;
  s.fill(value);
  return s;
}

// A zero sector with the given bytes at its start; a literal with an embedded zero ends the view
// there, which changes nothing because the rest of the sector is already zero.
SectorBytes Starting_With(std::string_view bytes) {
  SectorBytes s{};
  std::memcpy(s.data(), bytes.data(), bytes.size());
  return s;
}

SectorBytes Text_Sector() {
  const std::string_view line = "The quick brown fox jumps over the lazy dog. ";
  SectorBytes s;
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(line[i % line.size()]);
  return s;
}

// Sixteen 32-byte entries fill all 512 bytes, so no unused entry follows the last file; the
// clusters run from 10 to 25.
SectorBytes Full_Directory() {
  SectorBytes s{};
  for (int i = 0; i < 16; ++i) {
    std::string name = "FILE" + std::to_string(i);
    testing::Set_Entry(s, i, File(name, static_cast<uint16_t>(10 + i)));
  }
  return s;
}

// Takes the sector by value and writes 0x55, 0xAA into its last two bytes.
SectorBytes With_Boot_Signature(SectorBytes s) {
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

struct ClassCase {
  const char* what;
  SectorBytes sector;
  // Expected result of Analyze_Dir_Sector, while expected is that of Classify_Sector.
  int dir_analysis;
  int expected;
};

TEST(SectorClassifier, Classes) {
  // "." and ".." entries, a long-name part with its short entry, then one more file.
  const SectorBytes subdir_start =
      Dir_Sector({Dot_Entry(), DotDot_Entry(), Lfn_Entry(0x41, u"Quarterly r"),
                  File("QUARTE~1", 12), File("NOTES", 13)});
  // The ".." place holds an entry with the deleted mark and the directory attribute 0x10, and it
  // still counts as a subdirectory start.
  const SectorBytes deleted_dotdot = Dir_Sector(
      {Dot_Entry(), FatEntry{.Name = "\xE5*", .Ext = "", .Attr = 0x10, .Size = 0}.Bytes(),
       File("A", 5)});
  const SectorBytes high_word = Dir_Sector(
      {FatEntry{.ClusterHigh = 2000}.Bytes(), FatEntry{.Name = "B", .ClusterHigh = 2000}.Bytes()});
  // Adds a low word of 0xFFF0 to the too-big high word, so the FAT16 rules fail as well.
  const SectorBytes high_word_bad_low =
      Dir_Sector({FatEntry{.ClusterHigh = 2000, .ClusterLow = 0xFFF0}.Bytes(), File("B", 6)});

  const ClassCase cases[] = {
      {"zero sector", SectorBytes{}, 1, 0},
      {"boot signature only", With_Boot_Signature(SectorBytes{}), 0, 6},
      {"boot signature on a directory sector",
       With_Boot_Signature(Dir_Sector({File("A", 5), File("B", 6)})), 0, 6},
      {"boot signature on an MFT record", With_Boot_Signature(MftHeader{}.Bytes()), 0, 6},
      {"0xF6 fill", Filled(0xF6), 0, 0},
      {"plain text", Text_Sector(), 0, 0},
      {"first sector of a subdirectory", subdir_start, 3, 3},
      {"subdirectory whose parent was deleted", deleted_dotdot, 3, 3},
      {"\".\" without \"..\"", Dir_Sector({Dot_Entry(), File("A", 5)}), 2, 2},
      {"continuing directory, then unused", Dir_Sector({File("A", 5), File("B", 6)}), 2, 2},
      {"continuing directory, full", Full_Directory(), 2, 2},
      {"used, unused, used", Dir_Sector({File("A", 5), EntryBytes{}, File("B", 6)}), 0, 0},
      {"first entry unused", Dir_Sector({EntryBytes{}, File("B", 6)}), 1, 0},
      {"two identical entries", Dir_Sector({File("A", 5), File("B", 6), File("A", 5)}), 0, 0},
      {"identical deleted entries", Dir_Sector({File("A", 5), Deleted("OLD"), Deleted("OLD")}), 2,
       2},
      {"identical long-name parts",
       Dir_Sector({Lfn_Entry(0x41, u"Copy"), File("COPY", 5), Lfn_Entry(0x41, u"Copy"),
                   File("COPY~1", 6)}),
       2, 2},
      {"deleted entry first", Dir_Sector({Deleted("GONE"), File("B", 6)}), 2, 2},
      {"FAT32 high word too big, FAT16 rules hold", high_word, 2, 2},
      {"neither FAT32 nor FAT16 rules hold", high_word_bad_low, 0, 0},
      {"MFT record", MftHeader{}.Bytes(), 0, 8},
      {"MFT record with a broken update sequence", MftHeader{.SectorEnd = 0x1234}.Bytes(), 0, 8},
      {"index record", IndexHeader{}.Bytes(), 0, 7},
      {"executable", MzHeader{}.Bytes(), 0, 5},
      {"\"MZ\" without a plausible header", MzHeader{.HeaderParagraphs = 0}.Bytes(), 0, 0},
      {"PDF", Starting_With("%PDF-1.7\n"), 0, 5},
      {"ZIP", Starting_With("PK\x03\x04\x14\x00"), 0, 5},
      {"fill-like signature 0A0A0A0A0A0A20", Starting_With("\n\n\n\n\n\n "), 0, 0},
      {"fill-like signature 0A0A0A0A0A0A3C", Starting_With("\n\n\n\n\n\n<"), 0, 0},
      {"unknown file", Starting_With("\x89PNG\r\n\x1A\n"), 0, 0},
  };
  for (const ClassCase& c : cases) {
    EXPECT_EQ(c.dir_analysis, Analyze_Dir_Sector(c.sector.data())) << c.what;
    EXPECT_EQ(c.expected, Classify_Sector(c.sector.data())) << c.what;
  }
}

// Both strings are found by Has_File_Signature, while the Classes table expects class 0 for them.
TEST(SectorClassifier, FillLikeSignaturesStillMatchTheTree) {
  // They are excluded by the uniform-start rule, not by a missing signature.
  EXPECT_TRUE(Has_File_Signature(Starting_With("\n\n\n\n\n\n ").data()));
  EXPECT_TRUE(Has_File_Signature(Starting_With("\n\n\n\n\n\n<").data()));
}

TEST(SectorClassifier, EverySignatureMarksAFileStart) {
  auto block = Signature_Block();
  // Signature_Block holds a length byte followed by that many signature bytes, so each step skips
  // 1 + length.
  for (size_t pos = 0; pos < block.size(); pos += 1 + block[pos]) {
    SectorBytes s{};
    // Each signature stands alone at the start of an otherwise zero sector.
    std::copy_n(&block[pos + 1], block[pos], s.begin());
    const std::string sig(s.begin(), s.begin() + block[pos]);
    if (sig == "MZ") continue;  // needs a header, below
    EXPECT_TRUE(Has_File_Signature(s.data())) << pos;
    // Compares the first five bytes, so a signature shorter than five is compared against the zero
    // padding.
    const bool uniform = s[1] == s[0] && s[2] == s[0] && s[3] == s[0] && s[4] == s[0];
    EXPECT_EQ(uniform ? 0 : 5, Classify_Sector(s.data())) << pos;
  }
}

// Allocations of 1023 and 4097 are rejected and 4096 is accepted. The fixup offset must be at
// least 42, the fixups must end by the first attribute, and the used size must cover the fixups
// and fit the allocation.
TEST(SectorClassifier, MftRecordHeader) {
  struct Case {
    const char* what;
    MftHeader header;
    bool expected;
  };
  const Case cases[] = {
      {"typical", {}, true},
      {"allocated 1023", {.Allocated = 1023}, false},
      {"allocated 4096", {.Allocated = 4096}, true},
      {"allocated 4097", {.Allocated = 4097}, false},
      {"fixups at 41", {.FixupOffset = 41}, false},
      {"fixups at 42", {.FixupOffset = 42}, true},
      {"fixups reach into the first attribute", {.FirstAttribute = 53}, false},
      {"fixups end at the first attribute", {.FirstAttribute = 54}, true},
      {"fixups beyond the used size", {.FirstAttribute = 56, .Used = 53}, false},
      {"used size beyond the allocation", {.Used = 1025}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, Is_Mft_Record(c.header.Bytes().data())) << c.what;

  // With "BAAD" as its first four bytes a valid MFT header no longer counts as a record.
  SectorBytes baad = MftHeader{}.Bytes();
  std::memcpy(baad.data(), "BAAD", 4);
  EXPECT_FALSE(Is_Mft_Record(baad.data()));
  EXPECT_FALSE(Is_Index_Record(MftHeader{}.Bytes().data()));
}

// The entry offset is read as its low 16 bits only, so 0x12340028 passes like 0x28. Entries may
// end at 0xFFE7 but not at 0xFFE8, and allocations from 0x10000 up are rejected.
TEST(SectorClassifier, IndexRecordHeader) {
  struct Case {
    const char* what;
    IndexHeader header;
    bool expected;
  };
  const Case cases[] = {
      {"typical", {}, true},
      {"fixups at 39", {.FixupOffset = 39}, false},
      {"entries end the 64 KiB range", {.EntryOffset = 0xFFE7}, true},
      {"entries beyond 64 KiB", {.EntryOffset = 0xFFE8}, false},
      {"high word of the entry offset ignored", {.EntryOffset = 0x12340028}, true},
      {"fixups reach into the entries", {.FixupCount = 13}, false},
      {"fixups beyond the used size", {.Used = 0}, false},
      {"used size beyond the allocation", {.Used = 0x1000, .Allocated = 0xFFF}, false},
      {"allocation above 64 KiB", {.Allocated = 0x10000}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Is_Index_Record(c.header.Bytes().data())) << c.what;
  }
  EXPECT_FALSE(Is_Mft_Record(IndexHeader{}.Bytes().data()));
}

// The accepted ranges stop at 511 last-page bytes, 8191 pages and a relocation table at 255. With
// two header paragraphs 7 relocations pass and 8 fail, one paragraph fails, and an overlay of 256
// fails.
TEST(SectorClassifier, MzHeaderPlausibility) {
  struct Case {
    const char* what;
    MzHeader header;
    bool expected;
  };
  const Case cases[] = {
      {"typical", {}, true},
      {"511 bytes on the last page", {.LastPageBytes = 511}, true},
      {"512 bytes on the last page", {.LastPageBytes = 512}, false},
      {"8191 pages", {.Pages = 8191}, true},
      {"8192 pages", {.Pages = 8192}, false},
      {"7 relocations, 2 header paragraphs", {.Relocations = 7, .HeaderParagraphs = 2}, true},
      {"8 relocations, 2 header paragraphs", {.Relocations = 8, .HeaderParagraphs = 2}, false},
      {"1 header paragraph", {.HeaderParagraphs = 1}, false},
      {"relocation table at 255", {.RelocationTable = 255}, true},
      {"relocation table at 256", {.RelocationTable = 256}, false},
      {"overlay 256", {.Overlay = 256}, false},
  };
  for (const Case& c : cases) {
    const SectorBytes s = c.header.Bytes();
    EXPECT_EQ(c.expected, Is_Plausible_Mz_Header(s.data())) << c.what;
    // Has_File_Signature agrees with the header check in every case, so "MZ" counts as a signature
    // only with a plausible header.
    EXPECT_EQ(c.expected, Has_File_Signature(s.data())) << c.what;
  }
  SectorBytes zm = MzHeader{}.Bytes();
  zm[0] = 'Z';
  zm[1] = 'M';
  // The same header with its first two bytes swapped is rejected.
  EXPECT_FALSE(Is_Plausible_Mz_Header(zm.data()));
}

}  // namespace
}  // namespace quarvel
