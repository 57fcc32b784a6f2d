/*
 * Checks the functions that rate 32-byte FAT directory entries field by field and as a whole.
 * Entries are built with the sector-builder fixture, so each case sets only the fields it tests
 * and keeps the fixture's defaults elsewhere. The per-field cases expect 2 for plausible values, 0
 * for impossible ones and 1 for zero-filled or only partly plausible fields. Rate_Dir_Entry
 * combines these with checks for text, fill patterns and runs of equal bytes. Long-name and
 * dot-entry recognition, the name character tables and the OEM-to-ANSI table are tested as well,
 * the last against the system's iconv.
 */
#include "engine/dir_entry_rating.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <string_view>

#include "fixtures/sector_builder.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using namespace std::string_view_literals;
using testing::Dos_Date;
using testing::Dos_Time;
using testing::EntryBytes;
using testing::FatEntry;
using testing::Lfn_Entry;
using testing::Put16;

// Turns each byte into two upper-case hex digits, the high nibble from c >> 4 and the low one from
// c & 15, so that names holding zero or high bytes read plainly in failure messages; 0xE5 gives
// "E5".
std::string Hex(std::string_view s) {
  std::string out;
  for (unsigned char c : s) out += "0123456789ABCDEF"[c >> 4], out += "0123456789ABCDEF"[c & 15];
  return out;
}

TEST(DirEntryRating, Name) {
  struct Case {
    std::string_view name;
    uint8_t attr;
    int expected;
  };
  // Names with zero bytes use the sv suffix, because a plain literal would be cut at its first
  // zero. "\x01" is split from "ABC" because a hex escape would otherwise take in the following
  // hex digits.
  const Case cases[] = {
      {"\0\0\0\0\0\0\0\0"sv, 0x20, 1},
      {".", 0x10, 2},
      {"..", 0x10, 2},
      {"\xE5*", 0x10, 2},   // ".." of a deleted directory
      {"\xE5*X", 0x10, 0},  // "*" anywhere else is forbidden
      {"*ABC", 0x20, 0},
      {".HIDDEN", 0x20, 0},
      {"\x01"
       "ABC",
       0x20, 0},
      {"AB CD", 0x20, 0},  // a space may only pad the name
      {"AB CD", 0x08, 2},  // ... except in a volume label
      {"AB+CD", 0x20, 0},
      {"ABC\0\0\0\0\0"sv, 0x20, 0},
      {"\0ABC"sv, 0x20, 2},       // byte 0 is only judged when it is not 0
      {"\xE5ILE", 0x20, 2},       // deleted
      {"abc|~`", 0x20, 2},        // lower case, 0x7C and 0x7E pass
      {"\x8E\x99\x9A", 0x20, 2},  // "ÄÖÜ" in the OEM set
      {"README", 0x20, 2},
  };
  for (const Case& c : cases) {
    // Only the name and attribute are set; every other field keeps the fixture's default, so any
    // failure points at Rate_Name alone.
    EntryBytes e = FatEntry{.Name = c.name, .Attr = c.attr}.Bytes();
    EXPECT_EQ(c.expected, Rate_Name(e.data())) << Hex(c.name);
  }
}

TEST(DirEntryRating, ExtensionIncludingOemCharacters) {
  struct Case {
    std::string_view ext;
    uint8_t attr;
    int expected;
  };
  // Extension bytes are judged after OEM-to-ANSI conversion. The cases put the line between one
  // plausible character of three, rated 1, and one of two, rated 2.
  const Case cases[] = {
      {"\0\0\0"sv, 0x20, 1},
      {"   ", 0x20, 2},
      {"TXT", 0x20, 2},
      {"C", 0x20, 2},
      {" AB", 0x20, 0},
      {"A B", 0x20, 0},
      {"A B", 0x08, 0},  // no volume-label exception
                         // for the extension
      {"A\0\0"sv, 0x20, 0},
      {"T*T", 0x20, 0},
      {"\x80XE", 0x20, 2},        // "Ç" exists in the ANSI
                                  // set
      {"\xDA\xBF\xC0", 0x20, 1},  // corners become "+", which is not plausible
      {"A\xDA\xDA", 0x20, 1},     // one plausible character of three
      {"AB\xDA", 0x20, 2},        // two of three
      {"A\xDA", 0x20, 2},         // one of two (trailing space not counted)
      {"\xDA", 0x20, 1},          // none of one
      {"\xC4\xC4\xC4", 0x20, 2},  // horizontal lines become "-"
      {"\xB3\xBA\xDB", 0x20, 2},  // vertical lines and blocks become the broken bar
      {"\xE0\xE1\xE2", 0x20, 2},  // Greek letters become Latin ones
  };
  for (const Case& c : cases) {
    EntryBytes e = FatEntry{.Ext = c.ext, .Attr = c.attr}.Bytes();
    EXPECT_EQ(c.expected, Rate_Extension(e.data())) << Hex(c.ext);
  }
}

TEST(DirEntryRating, AttributeAndSize) {
  struct Case {
    uint8_t first;
    uint8_t attr;
    uint32_t size;
    int attribute;
    int size_rating;
  };
  // A directory or volume label with a non-zero size rates 0 for size, but a deleted directory
  // (first byte 0xE5) keeps 2. Attribute 0x0F, the long-name combination, rates 2, while 0x18 and
  // 0x3F rate 0.
  const Case cases[] = {
      {'A', 0x20, 100, 2, 2},  {'A', 0x10, 0, 2, 2}, {'A', 0x10, 100, 2, 0}, {'A', 0x08, 100, 2, 0},
      {0xE5, 0x10, 100, 2, 2}, {'A', 0x18, 0, 0, 2}, {'A', 0x3F, 0, 0, 2},   {'A', 0x0F, 0, 2, 2},
  };
  for (const Case& c : cases) {
    EntryBytes e = FatEntry{.Attr = c.attr, .Size = c.size}.Bytes();
    // The first byte is overwritten after building, so the deleted marker is tested apart from any
    // name rule.
    e[0] = c.first;
    EXPECT_EQ(c.attribute, Rate_Attribute(e.data())) << int{c.attr};
    EXPECT_EQ(c.size_rating, Rate_Size(e.data())) << int{c.attr} << " " << c.size;
  }
}

TEST(DirEntryRating, DateMustBeARealMomentFrom1980To2099) {
  struct Case {
    uint16_t time;
    uint16_t date;
    int expected;
  };
  // Time and date both zero pass, but a time with a zero date does not. 2100 to 2107 fit in the
  // DOS year field yet are rejected. Leap days pass only in leap years, so 2000-02-29 rates 2 and
  // 2001-02-29 rates 0.
  const Case cases[] = {
      {0, 0, 2},
      {Dos_Time(0, 0, 0), Dos_Date(1980, 1, 1), 2},
      {Dos_Time(23, 59, 58), Dos_Date(2099, 12, 31), 2},
      {0, Dos_Date(2100, 1, 1), 0},
      {0, Dos_Date(2107, 12, 31), 0},
      {0, Dos_Date(2000, 0, 1), 0},
      {0, Dos_Date(2000, 13, 1), 0},
      {0, Dos_Date(2000, 1, 0), 0},
      {0, Dos_Date(2000, 2, 29), 2},
      {0, Dos_Date(2001, 2, 29), 0},
      {0, Dos_Date(2021, 4, 31), 0},
      {Dos_Time(24, 0, 0), Dos_Date(2021, 4, 30), 0},
      {Dos_Time(12, 60, 0), Dos_Date(2021, 4, 30), 0},
      {30, Dos_Date(2021, 4, 30), 0},  // 60 seconds
      {29, Dos_Date(2021, 4, 30), 2},  // 58 seconds
      {Dos_Time(12, 0, 0), 0, 0},      // a time without a date
  };
  for (const Case& c : cases) {
    EntryBytes e = FatEntry{.Time = c.time, .Date = c.date}.Bytes();
    EXPECT_EQ(c.expected, Rate_Date(e.data())) << std::hex << c.time << " " << c.date;
  }
}

TEST(DirEntryRating, ClusterRulesPerFatWidth) {
  struct Case {
    uint16_t high;
    uint16_t low;
    FatTypes types;
    int expected;
  };
  // FAT32 accepts a high word up to 1024 and rejects 1025. Cluster 1 is rejected, but high 1 with
  // low 1 passes, because the whole number is then 0x10001. FAT12 ends at 0xFEF and FAT16 at
  // 0xFFEF, with the high word ignored for FAT16. With several widths, passing any one suffices,
  // and an empty set always gives 0.
  const Case cases[] = {
      {0, 5, {32}, 2},          {1024, 5, {32}, 2},
      {1025, 5, {32}, 0},       {0, 1, {32}, 0},
      {1, 1, {32}, 2},          {0, 0, {32}, 2},
      {0, 0xFEF, {12}, 2},      {0, 0xFF0, {12}, 0},
      {0, 1, {12}, 0},          {0, 0xFFEF, {16}, 2},
      {0, 0xFFF0, {16}, 0},     {1025, 0xFFEF, {16}, 2},
      {1025, 5, {32, 16}, 2},   {1025, 0xFFF0, {32, 16}, 0},
      {0, 0x1000, {12, 16}, 2}, {0, 5, {}, 0},
  };
  for (const Case& c : cases) {
    EntryBytes e = FatEntry{.ClusterHigh = c.high, .ClusterLow = c.low}.Bytes();
    EXPECT_EQ(c.expected, Rate_Cluster(e.data(), c.types)) << c.high << ":" << c.low;
  }
  // Only the widths 12, 16 and 32 are accepted; 24 throws at construction.
  EXPECT_THROW(FatTypes({24}), EAssertionFailed);
}

TEST(DirEntryRating, WholeEntry) {
  // Sets the first count bytes to value and leaves the rest zero, then overwrites byte 0, so a
  // deleted pattern keeps count - 1 equal bytes.
  auto fill = [](uint8_t first, uint8_t value, int count) {
    EntryBytes e{};
    std::memset(e.data(), value, count);
    e[0] = first;
    return e;
  };
  EntryBytes text;
  // Exactly 32 bytes are copied, the literal's terminating zero excluded, so every byte of the
  // entry is printable text.
  std::memcpy(text.data(), "This line of text is 32 bytes...", 32);
  EntryBytes deleted_implausible = FatEntry{.Attr = 0x18}.Bytes();
  deleted_implausible[0] = 0xE5;
  EntryBytes deleted_valid = FatEntry{.Name =
                                          "\xE5"
                                          "EADME"}
                                 .Bytes();

  struct Case {
    const char* what;
    EntryBytes entry;
    FatTypes types;
    int expected;
  };
  // "valid but for 15 equal bytes" counts 8 name and 3 extension 'A's plus the four 0x41 bytes of
  // the little-endian size, 15 in all. A size of 0x00414141 leaves 14 and passes. Deleted entries
  // that fail a check rate 1 instead of 0.
  const Case cases[] = {
      {"valid file", FatEntry{}.Bytes(), {32}, 2},
      {"valid directory",
       FatEntry{.Name = "DOCS", .Ext = "", .Attr = 0x10, .Size = 0}.Bytes(),
       {32},
       2},
      {"printable text", text, {32}, 0},
      {"zero", EntryBytes{}, {32}, 1},
      {"fill pattern", fill(0xF6, 0xF6, 32), {32}, 0},
      {"deleted fill pattern", fill(0xE5, 0xF6, 32), {32}, 1},
      {"15 equal bytes", fill('x', 'x', 15), {32}, 0},
      {"deleted, 15 equal bytes", fill(0xE5, 'x', 16), {32}, 1},
      {"valid but for 15 equal bytes",
       FatEntry{.Name = "AAAAAAAA", .Ext = "AAA", .Size = 0x41414141}.Bytes(),
       {32},
       0},
      {"valid with 14 equal bytes",
       FatEntry{.Name = "AAAAAAAA", .Ext = "AAA", .Size = 0x00414141}.Bytes(),
       {32},
       2},
      {"all 0xFF (not counted as a fill)", fill(0xFF, 0xFF, 32), {32}, 0},
      {"deleted, still plausible", deleted_valid, {32}, 2},
      {"deleted, implausible", deleted_implausible, {32}, 1},
      {"live, implausible", FatEntry{.Attr = 0x18}.Bytes(), {32}, 0},
      {"long-name part", Lfn_Entry(0x41, u"Quarterly r"), {32}, 2},
      {"high cluster word too big for FAT32", FatEntry{.ClusterHigh = 1025}.Bytes(), {32}, 0},
      {"... but fine for FAT16", FatEntry{.ClusterHigh = 1025}.Bytes(), {16}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Rate_Dir_Entry(c.entry.data(), c.types)) << c.what;
  }
}

TEST(DirEntryRating, LongNameEntries) {
  auto with = [](EntryBytes e, int offset, uint8_t value) {
    e[offset] = value;
    return e;
  };
  EntryBytes control_char = Lfn_Entry(0x41, u"Report");
  // Offset 5 lies inside the first five UTF-16 characters of a long-name entry (bytes 1 to 10), so
  // this puts a tab into the third character.
  Put16(&control_char[5], 0x0009);

  struct Case {
    const char* what;
    EntryBytes entry;
    bool expected;
  };
  // Sequence byte 0x40 marks the last part, and numbers 1 to 20 are accepted. A middle part must
  // fill all 13 characters. The attribute at 11, the reserved byte at 12 and the cluster word at
  // 26 must keep their long-name values.
  const Case cases[] = {
      {"last part, ended by 0", Lfn_Entry(0x41, u"Quarterly r"), true},
      {"last part, all 13 used", Lfn_Entry(0x42, u"Quarterly rep"), true},
      {"middle part", Lfn_Entry(0x01, u"Quarterly rep"), true},
      {"middle part ended early", Lfn_Entry(0x01, u"Short"), false},
      {"highest sequence number", Lfn_Entry(0x40 | 20, u"x"), true},
      {"sequence number 21", Lfn_Entry(0x40 | 21, u"x"), false},
      {"sequence number 0", Lfn_Entry(0x40, u"x"), false},
      {"deleted", Lfn_Entry(0xE5, u"Quarterly r"), true},
      {"wrong attribute", with(Lfn_Entry(0x41, u"x"), 11, 0x1F), false},
      {"reserved byte set", with(Lfn_Entry(0x41, u"x"), 12, 1), false},
      {"cluster set", with(Lfn_Entry(0x41, u"x"), 26, 2), false},
      {"control character", control_char, false},
      {"short entry", FatEntry{}.Bytes(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Is_Lfn_Entry(c.entry.data())) << c.what;
}

TEST(DirEntryRating, DotEntries) {
  EntryBytes deleted_dotdot = FatEntry{.Name = "\xE5*", .Ext = "", .Attr = 0x10}.Bytes();
  EntryBytes dot_file = FatEntry{.Name = ".", .Ext = "", .Attr = 0x20}.Bytes();
  EntryBytes dot_ext = FatEntry{.Name = ".", .Ext = "X", .Attr = 0x10}.Bytes();
  // A dot entry needs the directory attribute and an empty extension. The deleted form "\xE5*"
  // still counts as "..", as in the Name cases.
  EXPECT_TRUE(Is_Dot_Entry(testing::Dot_Entry().data()));
  EXPECT_FALSE(Is_Dot_Entry(testing::DotDot_Entry().data()));
  EXPECT_FALSE(Is_Dot_Entry(dot_file.data()));
  EXPECT_FALSE(Is_Dot_Entry(dot_ext.data()));
  EXPECT_TRUE(Is_DotDot_Entry(testing::DotDot_Entry().data()));
  EXPECT_TRUE(Is_DotDot_Entry(deleted_dotdot.data()));
  EXPECT_FALSE(Is_DotDot_Entry(testing::Dot_Entry().data()));
}

TEST(DirEntryRating, ForbiddenCharacters) {
  const std::string_view listed = "\"*+./:<>?\\";
  // For every byte value, extension plausibility is the exact opposite of being forbidden in a
  // name, so the two tables cannot drift apart.
  for (int c = 0; c < 256; ++c) {
    const bool expected = c < 0x20 || listed.find(static_cast<char>(c)) != listed.npos;
    EXPECT_EQ(expected, Is_Forbidden_Name_Char(static_cast<uint8_t>(c))) << c;
    EXPECT_EQ(!expected, Is_Plausible_Ext_Char(static_cast<uint8_t>(c))) << c;
  }
}

// Characters present in both sets must convert exactly as the system's converter does; the
// others are best-fit substitutes that it refuses.
TEST(DirEntryRating, OemToAnsiAgreesWithTheSystemConverter) {
  iconv_t cd = iconv_open("WINDOWS-1252", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter installed";
  int exact = 0;
  for (int c = 0; c < 256; ++c) {
    char in = static_cast<char>(c), out = 0;
    char* in_ptr = &in;
    char* out_ptr = &out;
    size_t in_left = 1, out_left = 1;
    // Resets the converter's state so each byte is converted on its own with a one-byte output
    // buffer.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) {
      ++exact;
      EXPECT_EQ(static_cast<uint8_t>(out), Oem_To_Ansi(static_cast<uint8_t>(c))) << c;
    } else {
      // Only bytes of the upper half may lack an exact counterpart; all of 0x00 to 0x7F must
      // convert.
      EXPECT_GE(c, 0x80);
    }
  }
  iconv_close(cd);
  // More than 168 bytes must convert exactly, so a converter that refuses most of the upper half
  // fails here, not silently.
  EXPECT_GT(exact, 128 + 40);
  // These bytes have no exact counterpart, so the substitutes expected from Oem_To_Ansi are fixed
  // here rather than taken from iconv.
  const std::pair<uint8_t, uint8_t> best_fit[] = {
      {0xDA, '+'},  {0xC5, '+'}, {0xC4, '-'}, {0xCD, '-'}, {0xB3, 0xA6},
      {0xB0, 0xA6}, {0xE0, 'a'}, {0xEC, '8'}, {0xF0, '='}, {0x9E, 'P'},
  };
  for (auto [oem, ansi] : best_fit) EXPECT_EQ(ansi, Oem_To_Ansi(oem)) << int{oem};
}

}  // namespace
}  // namespace quarvel
