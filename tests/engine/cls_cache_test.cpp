/*
 * Tests TClsCache, a sparse store of one byte per index for each numbered view, kept in fixed-size
 * blocks that are allocated on first write, together with its data-file format. TQvdBytes
 * assembles expected files item by item, each item starting with a tag byte. Tests use it to
 * compare saved output byte for byte and to feed crafted or cut input to Load_Data. The fixture
 * saves to and loads from one path in a temporary folder and turns any EReadError into its
 * message. The reservation test calls Shape, Reserve_Block, Drop_Block and Restore_Shape in that
 * order.
 */
#include "engine/cls_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/qvd_stream.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using testing::Read_File;
using ::testing::ThrowsMessage;
using testing::TTempFolder;
using testing::Write_File;

// Cells per block; the byte-layout test places index 1,000,005 in block 1, so index 1,500,000 also
// lies in block 1.
constexpr int32_t kBlock = TClsItem::kBlockEntries;
// The version text opens every saved file; it is 27 characters, so with its two-byte short-text
// header the version item is the 29 bytes that later tests skip.
const std::string kVersion = TClsCache::kVersionString;

// A data file written by hand, item by item.
class TQvdBytes {
 public:
  TQvdBytes& Raw(std::initializer_list<uint8_t> bytes) {
    fData.insert(fData.end(), bytes);
    return *this;
  }
  TQvdBytes& Raw(const std::string& bytes) {
    fData.insert(fData.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Little-endian, low byte first: for example, 258 is written as 02 01 00 00.
  TQvdBytes& U32(uint32_t v) {
    for (int k = 0; k < 4; ++k) fData.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return *this;
  }
  // A short text item (tag 0x06).
  TQvdBytes& Short(const std::string& text) {
    fData.push_back(0x06);
    // The length is a single byte, so this form is only for text of up to 255 bytes.
    fData.push_back(static_cast<uint8_t>(text.size()));
    return Raw(text);
  }
  TQvdBytes& Header(const std::string& drive = "Drive") {
    // Version, drive text, then the three-byte marker item that ends each file header.
    return Short(kVersion).Short(drive).Raw({0x06, 0x01, 0x1A});
  }
  // The block record with every cell Fill, then Changes at their offsets.
  TQvdBytes& Block(uint8_t fill, std::vector<std::pair<int, uint8_t>> changes = {}) {
    // Tag 0x04 with a 32-bit size equal to kBlock (compare the 999999 case below), followed by
    // kBlock raw cells.
    Raw({0x04, 0x40, 0x42, 0x0F, 0x00});
    const size_t at = fData.size();
    fData.resize(at + kBlock, fill);
    // Offsets are positions inside this block, not absolute indexes.
    for (const auto& [offset, value] : changes) fData[at + static_cast<size_t>(offset)] = value;
    return *this;
  }
  const std::vector<uint8_t>& Data() const { return fData; }

 private:
  std::vector<uint8_t> fData;
};

class ClsCache : public ::testing::Test {
 protected:
  std::string Save(const TClsCache& cache, const std::string& drive = "Drive") {
    cache.Save_Data(path, kVersion, drive, {});
    return path;
  }
  // Loads bytes as a data file; the message of the error it ends with, "" when none.
  std::string Load_Bytes(const std::vector<uint8_t>& bytes, TClsCache& cache, bool sneek = false) {
    Write_File(path, bytes);
    std::string version, drive;
    try {
      // Only EReadError becomes a message; open errors and other exceptions still propagate and
      // fail the test.
      cache.Load_Data(path, sneek, version, drive);
    } catch (const EReadError& e) {
      return e.Message();
    }
    return "";
  }

  TTempFolder folder;
  const std::string path = folder / "map.qvd";
};

TEST_F(ClsCache, GetItemIsZeroWhereNothingWasStored) {
  TClsCache cache;
  // Reading never allocates: an empty cache answers 0 everywhere.
  EXPECT_EQ(0, cache.Get_Item(0, 0));
  EXPECT_TRUE(cache.Is_Empty());
  // Index 1,500,000 lies in block 1 of view 2, so only that block gets cells; views 0 and 1 and
  // block 0 of view 2 exist only as null entries.
  cache.Put_Item(1500000, 2, 42);
  const struct {
    int64_t index;
    int view;
  } cases[] = {
      {1500000, 1},   // a view below a stored one, never stored itself
      {1500000, 3},   // a view past the list
      {1500000, -1},  // no view at all
      {5, 2},         // block 0 of a stored view, never stored
      {2500000, 2},   // a block past the view's list
      {1500001, 2},   // a neighbour inside a stored block
      {-1, 2},        // before the window
  };
  // Each case misses the stored cell by view, by block or by offset.
  for (const auto& c : cases)
    EXPECT_EQ(0, cache.Get_Item(c.index, c.view)) << c.index << " view " << c.view;
  EXPECT_EQ(42, cache.Get_Item(1500000, 2));
  EXPECT_FALSE(cache.Has_Block(2, 0));
  EXPECT_TRUE(cache.Has_Block(2, 1));
  // Exactly one block's worth of bytes, one byte per cell.
  EXPECT_EQ(kBlock, cache.Allocated_Bytes());
}

TEST_F(ClsCache, CellsAreAddressedByBlockAndOffset) {
  TClsCache cache;
  // Block edges on both sides, and a block number only 64-bit arithmetic reaches.
  const int64_t far = int64_t{INT32_MAX} * 1000 + 999;
  const int64_t indexes[] = {0, kBlock - 1, kBlock, 2 * int64_t{kBlock} - 1, 4294967295, far};
  uint8_t value = 1;
  for (const int64_t i : indexes) cache.Put_Item(i, 0, value++);
  value = 1;
  for (const int64_t i : indexes) EXPECT_EQ(value++, cache.Get_Item(i, 0)) << i;
  EXPECT_EQ(0, cache.Get_Item(kBlock + 1, 0));
  // Block_Count is the last block number plus one: far / kBlock is 2147483, so the list has
  // 2147484 entries, nearly all of them null.
  EXPECT_EQ(far / kBlock + 1, cache.Block_Count(0));
  // Clear drops every block and view, leaving the cache as empty as a new one.
  cache.Clear();
  EXPECT_TRUE(cache.Is_Empty());
  EXPECT_EQ(0, cache.Get_Item(0, 0));
}

TEST_F(ClsCache, PutItemRefusesWhatHasNoPlace) {
  TClsCache cache;
  // Block numbers must fit in int32: this index is in block INT32_MAX + 1, the first one out of
  // range.
  const int64_t first_too_far = (int64_t{INT32_MAX} + 1) * kBlock;
  EXPECT_THROW(cache.Put_Item(first_too_far, 0, 1), ERangeError);
  EXPECT_THROW(cache.Put_Item(INT64_MAX, 0, 1), ERangeError);
  EXPECT_THROW(cache.Put_Item(-1, 0, 1), ERangeError);
  EXPECT_THROW(cache.Put_Item(0, -1, 1), ERangeError);
  // A refused put leaves nothing allocated.
  EXPECT_TRUE(cache.Is_Empty());
}

TEST_F(ClsCache, FileLayoutIsByteExact) {
  TClsCache cache;
  // Only view 3, only relative sector 1,000,005 (block 1).
  cache.Put_Item(kBlock + 5, 3, 77);
  Save(cache, "Memory drive, Sectors 0-99");
  // Views are written as a list (0x01, entries, 0x00) in which 0x08 is a null entry and 0x09 comes
  // before a present one; a present view holds its own list of blocks in the same form, and a
  // present block is its record.
  const auto expected = TQvdBytes()
                            .Raw({0x06, 0x1B})
                            .Raw("Velden's Quarvel Data, V1\r\n")
                            .Short("Memory drive, Sectors 0-99")
                            .Raw({0x06, 0x01, 0x1A})
                            .Raw({0x01})              // views
                            .Raw({0x08, 0x08, 0x08})  // views 0..2 never stored
                            .Raw({0x09, 0x01})        // view 3 and its blocks
                            .Raw({0x08})              // block 0 never stored
                            .Raw({0x09})
                            .Block(0, {{5, 77}})
                            .Raw({0x00, 0x00})
                            .Data();
  const auto file = Read_File(path);
  ASSERT_EQ(expected.size(), file.size());
  EXPECT_TRUE(file == expected);
}

TEST_F(ClsCache, TextItemsTakeTheShortestForm) {
  const struct {
    std::string text;
    std::vector<uint8_t> item;
  } cases[] = {
      {"", {0x12, 0, 0, 0, 0}},  // empty: wide with no code units
      {"ab", {0x06, 2, 'a', 'b'}},
      {"a\xC3\xA9", {0x14, 3, 0, 0, 0, 'a', 0xC3, 0xA9}},  // "aé": UTF-8 is shorter
      {"\xC3\xA9", {0x12, 1, 0, 0, 0, 0xE9, 0x00}},        // "é": as long as UTF-16, so wide
      {"\xE2\x82\xAC", {0x12, 1, 0, 0, 0, 0xAC, 0x20}},    // "€"
      {"\xF0\x9F\x98\x80", {0x12, 2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}},  // a surrogate pair
      {"a\xFF", {0x12, 2, 0, 0, 0, 'a', 0, 0xFD, 0xFF}},  // a stray byte becomes U+FFFD
  };
  for (const auto& c : cases) {
    // In these cases ASCII text takes the code-page forms, and any other text takes whichever of
    // UTF-8 (0x14) or UTF-16 (0x12) is shorter, UTF-16 on a tie: "aé" is 3 UTF-8 bytes against 4,
    // while "é" is 2 against 2. The count is in bytes for UTF-8 and in code units for UTF-16.
    const std::string bytes = Text_Item_Bytes(c.text);
    EXPECT_EQ(c.item, std::vector<uint8_t>(bytes.begin(), bytes.end())) << c.text;
  }
  // The length byte of the short form ends at 255.
  const std::string at_limit = Text_Item_Bytes(std::string(255, 'x'));
  EXPECT_EQ("\x06\xFF" + std::string(255, 'x'), at_limit);
  // 256 does not fit the length byte, so the long code-page form 0x0C is used, with a four-byte
  // length written as 00 01 00 00.
  const std::string beyond = Text_Item_Bytes(std::string(256, 'x'));
  EXPECT_EQ(std::string("\x0C\x00\x01\x00\x00", 5) + std::string(256, 'x'), beyond);
}

TEST_F(ClsCache, DriveTextIsWrittenInItsItemForm) {
  TClsCache cache;
  cache.Put_Item(0, 0, 1);
  const std::string drive = "Disk \xC3\xA9t\xC3\xA9, Sectors 0-9";
  Save(cache, drive);
  const auto file = Read_File(path);
  const std::string text_item = Text_Item_Bytes(drive);
  std::vector<uint8_t> expected(text_item.begin(), text_item.end());
  // The drive text is mostly ASCII, so UTF-8 is shorter than UTF-16.
  ASSERT_EQ(0x14, expected[0]);
  // The marker, then 0x01 opening the view list.
  expected.insert(expected.end(), {0x06, 0x01, 0x1A, 0x01});
  // After the version item (29 bytes): the drive item, the marker, the list of views.
  EXPECT_EQ(expected, std::vector<uint8_t>(file.begin() + 29,
                                           file.begin() + 29 + static_cast<long>(expected.size())));
}

TEST_F(ClsCache, EveryTextFormIsReadBack) {
  const struct {
    const char* name;
    std::vector<uint8_t> item;
    std::string text;
  } cases[] = {
      {"short, code page", {0x06, 3, 'a', 0xE9, 0x80}, "a\xC3\xA9\xE2\x82\xAC"},
      {"long, code page", {0x0C, 2, 0, 0, 0, 0x81, 'z'}, "\xC2\x81z"},
      {"wide, empty", {0x12, 0, 0, 0, 0}, ""},
      {"wide, pair", {0x12, 3, 0, 0, 0, 'x', 0, 0x3D, 0xD8, 0x00, 0xDE}, "x\xF0\x9F\x98\x80"},
      {"wide, lone surrogate", {0x12, 1, 0, 0, 0, 0x00, 0xD8}, "\xEF\xBF\xBD"},
      {"utf-8", {0x14, 2, 0, 0, 0, 0xC3, 0xA9}, "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // A one-letter short version item, the case's drive item, then the marker; a sneek load needs
    // nothing more.
    auto bytes = TQvdBytes().Raw({0x06, 1, 'V'}).Data();
    bytes.insert(bytes.end(), c.item.begin(), c.item.end());
    bytes.insert(bytes.end(), {0x06, 0x01, 0x1A});
    Write_File(path, bytes);
    TClsCache cache;
    std::string version, drive;
    cache.Load_Data(path, true, version, drive);
    EXPECT_EQ("V", version) << c.name;
    EXPECT_EQ(c.text, drive) << c.name;
  }
}

TEST_F(ClsCache, EmptyCacheWritesNoFile) {
  TClsCache cache;
  // Nothing is stored, so Save_Data neither creates a file nor touches an existing one.
  Save(cache);
  EXPECT_FALSE(std::filesystem::exists(path));
  Write_File(path, {1, 2, 3});
  Save(cache);
  EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), Read_File(path));
  // Cleared is empty too.
  cache.Put_Item(7, 1, 9);
  // After Clear the cache counts as empty again, so the old file stays.
  cache.Clear();
  Save(cache);
  EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), Read_File(path));
}

TEST_F(ClsCache, SaveReplacesAnExistingFile) {
  Write_File(path, std::vector<uint8_t>(3 * kBlock, 0xAB));
  TClsCache cache;
  cache.Put_Item(3, 0, 5);
  Save(cache);
  // 29 for the version, 7 for the short "Drive" item, 3 for the marker, 1 for the view list start,
  // 3 for view flag, block list start and block flag, 5 for the block size, kBlock cells and 2
  // list ends; being shorter than the old 3 * kBlock bytes shows the file was truncated.
  EXPECT_EQ(static_cast<size_t>(29 + 7 + 3 + 1 + 3 + 5 + kBlock + 2), Read_File(path).size());
}

TEST_F(ClsCache, SaveAndLoadRestoreCellsAndNullEntriesInPlace) {
  TClsCache saved;
  saved.Put_Item(0, 0, 1);
  saved.Put_Item(kBlock - 1, 0, 255);
  saved.Put_Item(3 * int64_t{kBlock} + 17, 0, 100);
  saved.Put_Item(2 * int64_t{kBlock}, 4, 9);
  Save(saved, "Identity");

  TClsCache loaded;
  // Load_Data empties the cache first, so this cell is gone afterwards.
  loaded.Put_Item(5, 1, 33);  // replaced by the load
  std::string version, drive;
  loaded.Load_Data(path, false, version, drive);
  EXPECT_EQ(kVersion, version);
  EXPECT_EQ("Identity", drive);
  // Views 0 to 4, because view 4 was stored.
  EXPECT_EQ(5, loaded.View_Count());
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(saved.Has_View(v), loaded.Has_View(v)) << v;
    EXPECT_EQ(saved.Block_Count(v), loaded.Block_Count(v)) << v;
    for (int b = 0; b < saved.Block_Count(v); ++b)
      EXPECT_EQ(saved.Has_Block(v, b), loaded.Has_Block(v, b)) << v << "/" << b;
  }
  EXPECT_EQ(0, loaded.Get_Item(5, 1));
  EXPECT_EQ(1, loaded.Get_Item(0, 0));
  EXPECT_EQ(255, loaded.Get_Item(kBlock - 1, 0));
  EXPECT_EQ(100, loaded.Get_Item(3 * int64_t{kBlock} + 17, 0));
  EXPECT_EQ(9, loaded.Get_Item(2 * int64_t{kBlock}, 4));
  EXPECT_EQ(0, loaded.Get_Item(3 * int64_t{kBlock} + 16, 0));
  // Saving again gives the same file.
  const auto first = Read_File(path);
  loaded.Save_Data(path, version, drive, {});
  // Loading keeps null entries where they were, so saving again gives an identical file.
  EXPECT_TRUE(first == Read_File(path));
}

TEST_F(ClsCache, TrailingNullEntriesSurviveALoadAndSave) {
  // Entries Put_Item never leaves behind: null blocks after the last block, a view with an
  // empty block list, and a null view at the end.
  const auto bytes = TQvdBytes()
                         .Header()
                         .Raw({0x01, 0x09, 0x01, 0x09})
                         .Block(3)
                         .Raw({0x08, 0x08, 0x00, 0x09, 0x01, 0x00, 0x08, 0x00})
                         .Data();
  TClsCache cache;
  ASSERT_EQ("", Load_Bytes(bytes, cache));
  // Three views, and three block entries in view 0, although only block 0 has cells.
  EXPECT_EQ(3, cache.View_Count());
  EXPECT_EQ(3, cache.Block_Count(0));
  EXPECT_TRUE(cache.Has_View(1));
  EXPECT_EQ(0, cache.Block_Count(1));
  EXPECT_FALSE(cache.Has_View(2));
  EXPECT_EQ(3, cache.Get_Item(kBlock - 1, 0));
  cache.Save_Data(path, kVersion, "Drive", {});
  // Save_Data writes the trailing null entries back rather than trimming them.
  EXPECT_TRUE(bytes == Read_File(path));
}

TEST_F(ClsCache, SneekOnlyReadsTheHeaderAndLeavesTheCacheEmpty) {
  TClsCache saved;
  saved.Put_Item(12, 2, 200);
  Save(saved, "Stored drive");
  TClsCache cache;
  cache.Put_Item(12, 2, 100);
  std::string version = "old", drive = "old";
  // Version and drive are read and the cache is cleared, but no view is loaded.
  cache.Load_Data(path, true, version, drive);
  EXPECT_EQ(kVersion, version);
  EXPECT_EQ("Stored drive", drive);
  EXPECT_TRUE(cache.Is_Empty());
  EXPECT_EQ(0, cache.Get_Item(12, 2));
}

TEST_F(ClsCache, FileErrorsNameTheFullPath) {
  TClsCache cache;
  cache.Put_Item(1, 1, 1);
  std::string version = "v", drive = "d";
  const std::string missing = folder / "none.qvd";
  // The open error carries the full path and the system's error text.
  EXPECT_THAT([&] { cache.Load_Data(missing, false, version, drive); },
              ThrowsMessage<EFOpenError>("Cannot open file \"" + missing +
                                         "\". No such file or directory"));
  // Emptied before the file was opened.
  EXPECT_TRUE(cache.Is_Empty());
  EXPECT_EQ("", version);
  EXPECT_EQ("", drive);
  EXPECT_THAT(
      [&] { cache.Load_Data(folder.Path(), false, version, drive); },
      ThrowsMessage<EFOpenError>("Cannot open file \"" + folder.Path() + "\". Is a directory"));

  // Refilled so that Save_Data has something to write, since an empty cache never creates a file.
  cache.Put_Item(1, 1, 1);
  const std::string nowhere = folder / "no/such/dir/x.qvd";
  EXPECT_THAT([&] { cache.Save_Data(nowhere, kVersion, "d", {}); },
              ThrowsMessage<EFCreateError>("Cannot create file \"" + nowhere +
                                           "\". No such file or directory"));
  // A relative name is reported as the full path.
  const auto here = std::filesystem::current_path();
  // Changes the process's working directory; it is restored at the end so later tests see the old
  // one.
  std::filesystem::current_path(folder.Path());
  try {
    // This relative name resolves to the same file as missing, even though sub does not exist.
    cache.Load_Data("./sub/../none.qvd", false, version, drive);
    ADD_FAILURE() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ("Cannot open file \"" + missing + "\". No such file or directory", e.Message());
  }
  std::filesystem::current_path(here);
}

TEST_F(ClsCache, EveryTruncationIsAReadErrorAndKeepsWhatCameBefore) {
  // Small enough to cut at every length: no block records.
  const auto small = TQvdBytes()
                         .Header()
                         .Raw({0x01, 0x08, 0x09, 0x01, 0x08, 0x08, 0x00, 0x09, 0x01, 0x00, 0x00})
                         .Data();
  // Header length: from this cut onwards, a sneek load of the cut file succeeds.
  const size_t header = TQvdBytes().Header().Data().size();
  TClsCache cache;
  // The whole file loads cleanly, so every error below comes from the cut alone.
  ASSERT_EQ("", Load_Bytes(small, cache));
  for (size_t n = 0; n < small.size(); ++n) {
    const std::vector<uint8_t> cut(small.begin(), small.begin() + static_cast<long>(n));
    // Every proper prefix fails a full load, including the one that lacks only the closing tag.
    EXPECT_EQ("Stream read error", Load_Bytes(cut, cache)) << n;
    // Reading only the header needs only the header.
    EXPECT_EQ(n < header ? "Stream read error" : "", Load_Bytes(cut, cache, true)) << n;
  }

  // Two blocks in view 0: cut inside the record of the second.
  const auto two = TQvdBytes()
                       .Header()
                       .Raw({0x01, 0x09, 0x01, 0x09})
                       .Block(1, {{0, 11}})
                       .Raw({0x09})
                       .Block(2)
                       .Raw({0x00, 0x00})
                       .Data();
  // Where the second block's record starts (its 0x04 tag); only that record and the two closing
  // bytes follow it.
  const size_t second = two.size() - 2 - kBlock - 5;
  for (const size_t n : {second + 1, second + 4, second + 5, second + 6, second + kBlock / 2,
                         second + 5 + kBlock - 1, second + 5 + kBlock, second + 5 + kBlock + 1}) {
    const std::vector<uint8_t> cut(two.begin(), two.begin() + static_cast<long>(n));
    EXPECT_EQ("Stream read error", Load_Bytes(cut, cache)) << n;
    // The first block was read completely, so it stays loaded after the error.
    EXPECT_EQ(11, cache.Get_Item(0, 0)) << n;
    // Once all kBlock cells of the second block are present, it is kept even though the list ends
    // are missing.
    const bool second_read = n >= second + 5 + kBlock;
    EXPECT_EQ(second_read ? 2 : 0, cache.Get_Item(kBlock, 0)) << n;
    EXPECT_EQ(second_read, cache.Has_Block(0, 1)) << n;
  }
}

TEST_F(ClsCache, HostileFilesGiveClearErrors) {
  const auto header = TQvdBytes().Header().Data();
  // Appends a tail to a valid header.
  const auto with = [&](std::initializer_list<uint8_t> tail) {
    auto bytes = header;
    bytes.insert(bytes.end(), tail);
    return bytes;
  };
  // Sizes are read as signed, so 0x02 0xFF is a one-byte -1; any block size other than kBlock is
  // refused before its cells are read, which is why the huge block gives no read error.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"text tag expected", {0x07, 0x01, 'x'}, "Invalid property value"},
      {"integer where a text belongs", {0x02, 0x01}, "Invalid property value"},
      {"no list start", with({0x02}), "Invalid property value"},
      {"view flag not a boolean", with({0x01, 0x02}), "Invalid property value"},
      {"block list start missing", with({0x01, 0x09, 0x09}), "Invalid property value"},
      {"block flag not a boolean", with({0x01, 0x09, 0x01, 0x01}), "Invalid property value"},
      {"text instead of a block size", with({0x01, 0x09, 0x01, 0x09, 0x06, 0x00}),
       "Invalid property value"},
      {"small block", with({0x01, 0x09, 0x01, 0x09, 0x04, 0x3F, 0x42, 0x0F, 0x00, 0x00}),
       "Invalid block size 999999 in data file"},
      {"huge block", with({0x01, 0x09, 0x01, 0x09, 0x04, 0xFF, 0xFF, 0xFF, 0x7F}),
       "Invalid block size 2147483647 in data file"},
      {"negative block", with({0x01, 0x09, 0x01, 0x09, 0x02, 0xFF}),
       "Invalid block size -1 in data file"},
      {"block beyond the file", with({0x01, 0x09, 0x01, 0x09, 0x04, 0x40, 0x42, 0x0F, 0x00, 0x00}),
       "Stream read error"},
      {"long text beyond the file", {0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, "Stream read error"},
      {"wide text beyond the file", {0x12, 0x00, 0x00, 0x00, 0x40, 'a', 0}, "Stream read error"},
      {"utf-8 text beyond the file", {0x14, 0x00, 0x00, 0x00, 0x10}, "Stream read error"},
      {"negative text length", {0x0C, 0xFF, 0xFF, 0xFF, 0xFF}, "Invalid property value"},
      {"views without end", with({0x01, 0x08, 0x08, 0x08}), "Stream read error"},
  };
  for (const auto& c : cases) {
    TClsCache cache;
    EXPECT_EQ(c.error, Load_Bytes(c.bytes, cache)) << c.name;
    // In none of these files does a block record complete, and none may leave anything allocated.
    EXPECT_EQ(0, cache.Allocated_Bytes()) << c.name;
  }
}

TEST_F(ClsCache, LoadStopsAtTheEndOfTheViewListWhateverFollows) {
  // Nothing checks the version or the marker, and bytes after the closing tag are not read.
  auto bytes = TQvdBytes().Short("other version").Short("d").Short("?").Data();
  // 0x01 opens the view list, 0x08 is one null view and 0x00 closes it; the two 0xFF bytes are
  // never read.
  bytes.insert(bytes.end(), {0x01, 0x08, 0x00, 0xFF, 0xFF});
  TClsCache cache;
  EXPECT_EQ("", Load_Bytes(bytes, cache));
  EXPECT_EQ(1, cache.View_Count());
  // A view list holding one null entry already makes the cache non-empty.
  EXPECT_FALSE(cache.Is_Empty());
}

TEST(ClsCacheReservation, ReservedBlocksLeftUnusedLeaveTheShapeOfSingleStores) {
  // Blocks reserved for a run and given back where it stored nothing: the lists look as if the
  // stored cells had been put one by one (which is what the data file writes).
  const struct {
    const char* name;
    std::vector<std::pair<int, int64_t>> before;  // cells put before the run (view, index)
    std::vector<std::pair<int, int64_t>> stored;  // cells the run stores
  } cases[] = {
      {"empty cache, nothing stored", {}, {}},
      {"empty cache, one block", {}, {{3, 1500000}}},
      {"view list grows", {{0, 5}}, {{2, 5}, {0, 2500000}}},
      {"earlier blocks stay", {{1, 3500000}}, {{1, 10}}},
      {"nothing stored over cells", {{4, 0}, {1, 2000000}}, {}},
  };
  for (const auto& c : cases) {
    TClsCache expected;
    TClsCache reserved;
    for (const auto& [view, index] : c.before) {
      expected.Put_Item(index, view, 9);
      reserved.Put_Item(index, view, 9);
    }
    for (const auto& [view, index] : c.stored) expected.Put_Item(index, view, 7);
    // Taken before reserving, so that Restore_Shape can bring the lists back towards this shape.
    const TClsCache::TShape shape = reserved.Shape();
    std::vector<std::pair<int, int64_t>> created;
    for (int view = 0; view < 5; ++view)
      for (int64_t b = 0; b < 4; ++b) {
        bool made = false;
        // Returns the cells of block b of view and sets made when it had to create them; every
        // view 0 to 4 and block 0 to 3 is reserved, including blocks the run never writes.
        uint8_t* cells = reserved.Reserve_Block(view, b, made);
        if (made) created.emplace_back(view, b);
        for (const auto& [v, index] : c.stored)
          if (v == view && index / kBlock == b) cells[index % kBlock] = 7;
      }
    for (const auto& [view, b] : created) {
      bool used = false;
      for (const auto& [v, index] : c.stored) used = used || (v == view && index / kBlock == b);
      // Only blocks that this run created and left unwritten are given back; blocks that existed
      // before stay.
      if (!used) reserved.Drop_Block(view, b);
    }
    // Must leave the lists as single puts would: in the "empty cache, nothing stored" case the
    // cache has to come out empty, although views 0 to 4 and blocks 0 to 3 were created.
    reserved.Restore_Shape(shape);
    EXPECT_EQ(expected.Is_Empty(), reserved.Is_Empty()) << c.name;
    // The block lists must match in length as well as in which entries are present.
    EXPECT_EQ(expected.Shape().Blocks, reserved.Shape().Blocks) << c.name;
    for (int view = 0; view < 5; ++view)
      for (int b = 0; b < 5; ++b)
        EXPECT_EQ(expected.Has_Block(view, b), reserved.Has_Block(view, b))
            << c.name << " " << view << "/" << b;
    for (const auto& [view, index] : c.stored) EXPECT_EQ(7, reserved.Get_Item(index, view));
  }
}

}  // namespace
}  // namespace quarvel
