/*
 * Covers the sector cache a low-level drive reads and writes through, using an in-memory drive
 * whose counters show each device read, write, lock and unlock. Holder, Range_Of and Index_Of look
 * into the cache's buffer list to check where each buffer lies after a request. The first group
 * covers where buffers land, least-recently-used recycling, clearing, error marks, the quiet read
 * and assertions. The second group runs in read-write access mode and covers write-back on flush,
 * recycle and refill, with failing writes, locks and unlocks. TVTree's node limit closes the file.
 */
#include "drive/cache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "drive/low_level_drive.h"
#include "drive/vtree.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/exceptions.h"

namespace quarvel::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Range = std::pair<int64_t, int64_t>;

// The buffer holding sector l, or nullptr.
TCacheBuffer* Holder(TLowLevelDrive& d, int64_t l) {
  // A linear scan returns the first buffer holding l; a sector no buffer holds gives nullptr.
  TCache* cache = d.Get_Cache();
  for (int i = 0; i < cache->Buffer_Count(); ++i)
    if (cache->Buffer(i)->Includes(l)) return cache->Buffer(i);
  return nullptr;
}

Range Range_Of(const TCacheBuffer* b) {
  // The last sector is inclusive: a buffer starting at 10 with 64 sectors gives {10, 73}.
  return {b->Get_FirstSector(), b->Get_FirstSector() + b->Get_Size() - 1};
}

// -1 means the buffer is not in this drive's cache.
int Index_Of(TLowLevelDrive& d, const TCacheBuffer* b) {
  for (int i = 0; i < d.Get_Cache()->Buffer_Count(); ++i)
    if (d.Get_Cache()->Buffer(i) == b) return i;
  return -1;
}

// --- regions and recycling ---

struct RegionStep {
  // The sector asked for by Get_Read_Ptr.
  int64_t sector;
  Range range;  // of the buffer that holds the sector afterwards
  int buffer;   // its place in the cache's list
};

// Buffers hold at most 64 sectors and fill forward from the sector when room allows. Sector 5
// ahead of [10, 73] only gets [0, 9]. Near the end a buffer ends at the drive's last sector, so
// 990 of 1000 gives [936, 999]. In the last case, [0, 63] is the older buffer; it is freed, and 64
// then lies in the free range [0, 99]. That range ends where [100, 163] begins, so the 64 sectors
// ending there give [36, 99].
TEST(TCache, RecyclingPlacesTheLeastRecentlyUsedBufferOnTheLargestFreeRange) {
  const struct {
    const char* name;
    int64_t sectors;
    std::vector<RegionStep> steps;
  } cases[] = {
      // Fresh buffers tie on their stamps; the later one is taken first.
      {"free range after the sector", 1000, {{10, {10, 73}, 1}}},
      {"range ends where the next buffer starts", 1000, {{10, {10, 73}, 1}, {5, {0, 9}, 0}}},
      {"third distant request recycles the older buffer",
       1000,
       {{10, {10, 73}, 1}, {5, {0, 9}, 0}, {990, {936, 999}, 1}}},
      {"a hit refreshes its buffer",
       1000,
       {{10, {10, 73}, 1}, {500, {500, 563}, 0}, {11, {10, 73}, 1}, {900, {900, 963}, 0}}},
      {"end of a small drive, other buffer empty", 70, {{69, {6, 69}, 1}}},
      {"end of a small drive, other buffer at the start", 70, {{0, {0, 63}, 1}, {69, {64, 69}, 0}}},
      {"drive smaller than a buffer", 10, {{3, {0, 9}, 1}, {9, {0, 9}, 1}}},
      {"range shrinks before the other buffer and grows back",
       300,
       {{0, {0, 63}, 1}, {100, {100, 163}, 0}, {64, {36, 99}, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each sector holds its own number, so Sector_Number shows the pointer reached the right
    // sector.
    TMemoryDrive d(Numbered_Sectors(c.sectors));
    for (const RegionStep& step : c.steps) {
      uint16_t code = 0;
      const uint8_t* p = d.Get_Read_Ptr(step.sector, code);
      ASSERT_NE(p, nullptr) << step.sector;
      EXPECT_EQ(Sector_Number(p), step.sector);
      const TCacheBuffer* b = Holder(d, step.sector);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(Range_Of(b), step.range) << "sector " << step.sector;
      EXPECT_EQ(Index_Of(d, b), step.buffer) << "sector " << step.sector;
    }
  }
}

// Reading 100 to 102 fills [100, 163] in one device read. Later requests inside that range cost
// nothing; 164 lies just past it and needs a second read.
TEST(TCache, OneDeviceReadPerFillAndNoneForAHit) {
  TMemoryDrive d(Numbered_Sectors(1000));
  Bytes buf(3 * kDriveSectorSize);
  uint16_t code = 0;
  ASSERT_TRUE(d.Read_Buffered(100, 3, buf.data(), code));
  EXPECT_EQ(d.ReadCalls, 1);
  for (int64_t s : {100, 130, 163}) ASSERT_NE(d.Get_Read_Ptr(s, code), nullptr);
  ASSERT_TRUE(d.Read_Buffered(140, 3, buf.data(), code));
  EXPECT_EQ(Sector_Number(buf.data() + kDriveSectorSize), 141);
  EXPECT_EQ(d.ReadCalls, 1);
  ASSERT_NE(d.Get_Read_Ptr(164, code), nullptr);
  EXPECT_EQ(d.ReadCalls, 2);
}

// Changing the backing bytes behind the cache shows whether a byte came from the device or the
// cache. Offset 20*512 + 9 is byte 9 of sector 20.
TEST(TCache, ClearMakesTheNextAccessReadTheDriveAgain) {
  const struct {
    const char* name;
    void (*clear)(TLowLevelDrive&);
  } cases[] = {
      {"TCache.Clear", [](TLowLevelDrive& d) { d.Get_Cache()->Clear(); }},
      {"Clear_Cache", [](TLowLevelDrive& d) { d.Clear_Cache(); }},
      {"Reset_Cache", [](TLowLevelDrive& d) { d.Reset_Cache(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryDrive d(Numbered_Sectors(100));
    uint16_t code = 0;
    ASSERT_EQ(d.GetByte(20 * 512 + 9), Numbered_Byte(20, 9));
    d.Bytes()[20 * 512 + 9] = 0xAB;
    EXPECT_EQ(d.GetByte(20 * 512 + 9), Numbered_Byte(20, 9)) << "served from the cache";
    EXPECT_EQ(d.ReadCalls, 1);
    c.clear(d);
    EXPECT_EQ(d.GetByte(20 * 512 + 9), 0xAB);
    EXPECT_EQ(d.ReadCalls, 2);
    // After the refill, sector 21 sits in the same new buffer, so no third read happens.
    EXPECT_NE(d.Get_Read_Ptr(21, code), nullptr);
    EXPECT_EQ(d.ReadCalls, 2);
  }
}

// A fill fails as a whole if any sector in its range fails. Reading 10 fills [10, 73], which
// contains the bad 40. All 64 sectors are marked with the error, and the policy is asked once.
TEST(TCache, AFailedFillMarksEverySectorOfTheBufferWithItsError) {
  TScriptedInteraction ui;
  TMemoryDrive d(Numbered_Sectors(200));
  d.Fail_Reads({40}, 23);
  uint16_t code = 0;
  ui.Answer(mrIgnore);
  const uint8_t* p = d.Get_Read_Ptr(10, code);
  ASSERT_NE(p, nullptr) << "ignored";
  EXPECT_EQ(code, 23);
  EXPECT_EQ(p[0], 0xEE) << "the buffer keeps what the failed transfer left";
  const TCacheBuffer* b = Holder(d, 10);
  ASSERT_EQ(Range_Of(b), Range(10, 73));
  for (int64_t s = 10; s <= 73; ++s) {
    ASSERT_EQ(b->Get_Status(s).ErrorType, ce_ReadError) << s;
    ASSERT_EQ(b->Get_Status(s).ErrorNumber, 23) << s;
  }
  EXPECT_EQ(d.ReadCalls, 1) << "no sector-by-sector retry";
  // Recycling the buffer forgets the marks.
  d.Fail_Reads({}, 0);
  // Reads at 100 and 180 take both buffers, so the marked buffer is recycled. Sector 10 then needs
  // a fresh, successful fill, making four reads in all.
  ASSERT_NE(d.Get_Read_Ptr(100, code), nullptr);
  ASSERT_NE(d.Get_Read_Ptr(180, code), nullptr);
  EXPECT_EQ(Holder(d, 10), nullptr);
  ASSERT_NE(d.Get_Read_Ptr(10, code), nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(d.ReadCalls, 4);
  EXPECT_EQ(ui.Messages.size(), 1u);
}

// The quiet read is for painting: whatever the policy would say, and whether it exists, a
// sector that carries an error comes back as nullptr with its code, and nobody is asked. The
// ordinary read beside it keeps asking as before.
TEST(TCache, TheQuietReadReportsAnErrorToTheCallerAndNeverAsks) {
  // When an ordinary read comes first, it fills [40, 103], so 103 shares the bad block. When no
  // ordinary read comes first, the first quiet read fills that block itself.
  const struct {
    const char* name;
    bool policy;
    int earlier_answer;  // the answer to one ordinary read first; 0 for none
    int asked;           // questions in all, including the ordinary read's
  } cases[] = {
      {"policy never asked before", true, 0, 0},
      {"policy answered Ignore", true, mrIgnore, 1},
      {"policy answered Ignore All", true, mrAll, 1},
      {"policy answered Cancel", true, mrCancel, 1},
      {"no policy", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedInteraction ui;
    TMemoryDrive d(Numbered_Sectors(200));
    d.Fail_Reads({40}, 23);
    if (!c.policy) d.Replace_IoErrorHandler(nullptr);
    uint16_t code = 0;
    if (c.earlier_answer != 0) {
      ui.Answer(c.earlier_answer);
      // Cancel makes the ordinary read return nullptr; Ignore and Ignore All give the failed
      // buffer's data.
      EXPECT_EQ(d.Get_Read_Ptr(40, code) != nullptr, c.earlier_answer != mrCancel);
      EXPECT_EQ(code, 23);
    }
    for (int64_t s : {40, 41, 103}) {  // the bad sector and others of its failed block
      code = 0;
      EXPECT_EQ(d.Get_Read_Ptr_Quiet(s, code), nullptr) << s;
      EXPECT_EQ(code, 23) << s;
    }
    EXPECT_EQ(ui.Messages.size(), static_cast<size_t>(c.asked));
    // A good block and the drive's ends read as ever; off the drive is out of range.
    d.Fail_Reads({}, 0);
    const uint8_t* p = d.Get_Read_Ptr_Quiet(150, code);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(p[7], Numbered_Byte(150, 7));
    // 200 is one past the last sector of a 200-sector drive.
    EXPECT_EQ(d.Get_Read_Ptr_Quiet(200, code), nullptr);
    EXPECT_EQ(code, kErrOutOfRange);
    EXPECT_EQ(d.Get_Read_Ptr_Quiet(-1, code), nullptr);
    EXPECT_EQ(code, kErrOutOfRange);
    EXPECT_EQ(ui.Messages.size(), static_cast<size_t>(c.asked));
  }
}

// With no handler, nothing stops the read: the pointer comes back and the code alone carries the
// error.
TEST(TCache, WithoutAnErrorPolicyTheCodeAloneReportsTheError) {
  TMemoryDrive d(Numbered_Sectors(100));
  d.Fail_Reads({3}, 23);
  d.Replace_IoErrorHandler(nullptr);
  uint16_t code = 0;
  EXPECT_NE(d.Get_Read_Ptr(3, code), nullptr);
  EXPECT_EQ(code, 23);
}

// A region starting at the drive's total is past its end. The assertion text names the values it
// checked against.
TEST(TCache, InternalMisuseIsAnAssertion) {
  TMemoryDrive d(Numbered_Sectors(1000));
  TCache* cache = d.Get_Cache();
  try {
    cache->Set_Cache_Region(cache->Buffer(0), 1000);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Set_Cache_Region: l=1000, DriveTotal=1000, Ch.MaxSize=64", 0), 0u)
        << e.Message();
  }
  // Get_Cache(10) makes a buffer [10, 73], so sector 500 is outside it. The buffer sets 0xFF02
  // before asserting.
  TCacheBuffer* b = cache->Get_Cache(10);
  ASSERT_NE(b, nullptr);
  Bytes buf(kDriveSectorSize);
  uint16_t code = 0;
  try {
    b->Read(500, buf.data(), code);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("Invalid sector in TCacheBuffer.Read 500", 0), 0u) << e.Message();
  }
  EXPECT_EQ(code, 0xFF02);
}

// --- writing back (read-write access mode only) ---

TEST(TCache, WritesIntoTheCacheAreRefusedInReadOnlyMode) {
  // In read-only mode a write is refused with 0xFE00 and leaves no change pending. A zero-sector
  // write still succeeds with code 0.
  TMemoryDrive d(Numbered_Sectors(100));
  Bytes buf(kDriveSectorSize, 0x11);
  uint16_t code = 0;
  EXPECT_FALSE(d.Write_Buffered(5, 1, buf.data(), code));
  EXPECT_EQ(code, 0xFE00);
  EXPECT_FALSE(d.Get_Cache()->Has_Changes());
  EXPECT_TRUE(d.Write_Buffered(5, 0, buf.data(), code));
  EXPECT_EQ(code, 0);
}

// Writes only mark sectors as changed; the device sees them at Flush. Flush takes one lock and
// releases it once around the whole walk.
TEST(TCache, FlushWritesAWholeChangedBufferAtOnceAndSingleSectorsOtherwise) {
  TScopedAccessMode rw(am_ReadWrite);
  const struct {
    const char* name;
    int64_t first;
    int32_t count;
    int writes;
  } cases[] = {
      {"whole buffer", 0, 64, 1},
      {"two sectors", 10, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryDrive d(Numbered_Sectors(100));
    uint16_t code = 0;
    ASSERT_NE(d.Get_Read_Ptr(0, code), nullptr);  // buffer [0, 63], read
    Bytes data(static_cast<size_t>(c.count) * kDriveSectorSize, 0x11);
    ASSERT_TRUE(d.Write_Buffered(c.first, c.count, data.data(), code));
    // The first written byte is still the old one, so nothing reached the device yet.
    EXPECT_EQ(d.Bytes()[c.first * 512], Numbered_Byte(c.first, 0)) << "not yet written";
    EXPECT_EQ(Holder(d, c.first)->Get_Status(c.first).Dirty, sd_WDirty);
    ASSERT_TRUE(d.Flush());
    EXPECT_EQ(d.WriteCalls, c.writes);
    EXPECT_EQ(d.Bytes()[(c.first + c.count - 1) * 512 + 7], 0x11);
    // The sector just after the written run is still the old one.
    EXPECT_EQ(d.Bytes()[(c.first + c.count) * 512 + 7], Numbered_Byte(c.first + c.count, 7));
    EXPECT_FALSE(d.Get_Cache()->Has_Changes());
    EXPECT_EQ(d.Get_LockLevel(), 0);
    EXPECT_EQ(d.LockCalls, 1);
    EXPECT_EQ(d.UnlockCalls, 1);
  }
}

// A write may land in a buffer that was never read, marking only that sector. Filling the rest
// needs the change written first, or the fill would overwrite it.
TEST(TCache, RecyclingAndRefillingWriteBackFirst) {
  TScopedAccessMode rw(am_ReadWrite);
  TMemoryDrive d(Numbered_Sectors(1000));
  Bytes data(kDriveSectorSize, 0x22);
  uint16_t code = 0;
  // A sector written without its buffer having been read: the neighbours stay stale.
  ASSERT_TRUE(d.Write_Buffered(5, 1, data.data(), code));
  EXPECT_EQ(d.ReadCalls, 0);
  // Reading a stale neighbour fills the buffer, after writing the change back.
  ASSERT_EQ(d.GetByte(6 * 512), Numbered_Byte(6, 0));
  EXPECT_EQ(d.WriteCalls, 1);
  EXPECT_EQ(d.GetByte(5 * 512), 0x22);
  // Changes in a buffer that gets recycled are written before it moves.
  ASSERT_TRUE(d.Write_Buffered(7, 1, data.data(), code));
  // Sectors 500 and 900 take both buffers, so the buffer holding changed sector 7 is recycled and
  // written back first.
  ASSERT_NE(d.Get_Read_Ptr(500, code), nullptr);
  ASSERT_NE(d.Get_Read_Ptr(900, code), nullptr);
  EXPECT_EQ(d.WriteCalls, 2);
  EXPECT_EQ(d.Bytes()[7 * 512], 0x22);
}

// Sectors 4 to 6 are changed and 5 fails to write. Sector 4 is written before the failure. Sector
// 6 is written only if the answer lets the walk go on. Either way the failed sector stays marked
// and the lock is released.
TEST(TCache, AFailedWriteBackAsksThePolicyAndKeepsTheSectorMarked) {
  TScopedAccessMode rw(am_ReadWrite);
  const struct {
    const char* name;
    int answer;
    bool later_sector_written;
  } cases[] = {
      {"Ignore goes on", mrIgnore, true},
      {"Cancel stops the walk", mrCancel, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedInteraction ui;
    TMemoryDrive d(Numbered_Sectors(100));
    d.Fail_Writes({5}, 29);
    uint16_t code = 0;
    ASSERT_NE(d.Get_Read_Ptr(0, code), nullptr);
    Bytes data(3 * kDriveSectorSize, 0x33);
    ASSERT_TRUE(d.Write_Buffered(4, 3, data.data(), code));
    ui.Answer(c.answer);
    EXPECT_FALSE(d.Flush());
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].Msg.find("writing sector 5"), std::string::npos);
    const TCacheBuffer* b = Holder(d, 5);
    EXPECT_EQ(b->Get_Status(5).Dirty, sd_RDirty);
    EXPECT_EQ(b->Get_Status(5).ErrorType, ce_WriteError);
    EXPECT_EQ(b->Get_Status(5).ErrorNumber, 29);
    EXPECT_EQ(d.Bytes()[4 * 512], 0x33);
    EXPECT_EQ(d.Bytes()[6 * 512] == 0x33, c.later_sector_written);
    EXPECT_EQ(d.Get_BadReadWriteAttempts(), 1);
    EXPECT_EQ(d.Get_LockLevel(), 0);
  }
}

// Sector 6's fill needs sector 5 written back first, and that write fails. Even after Ignore, the
// fill is refused with 0xFF03 and the device is not read.
TEST(TCache, AFillRefusedByAFailedWriteBackGivesUserBreak) {
  TScopedAccessMode rw(am_ReadWrite);
  TScriptedInteraction ui;
  TMemoryDrive d(Numbered_Sectors(100));
  d.Fail_Writes({5}, 29);
  Bytes data(kDriveSectorSize, 0x44);
  Bytes buf(kDriveSectorSize);
  uint16_t code = 0;
  ASSERT_TRUE(d.Write_Buffered(5, 1, data.data(), code));
  ui.Answer(mrIgnore);
  EXPECT_FALSE(d.Read_Buffered(6, 1, buf.data(), code));
  EXPECT_EQ(code, 0xFF03);
  EXPECT_EQ(d.ReadCalls, 0);
}

TEST(TCache, LockAndUnlockFailuresDuringWriteBack) {
  TScopedAccessMode rw(am_ReadWrite);
  TScriptedInteraction ui;
  TMemoryDrive d(Numbered_Sectors(100));
  Bytes data(kDriveSectorSize, 0x55);
  uint16_t code = 0;
  ASSERT_TRUE(d.Write_Buffered(5, 1, data.data(), code));

  // Not locked: the user is told, nothing is written, the change stays pending.
  d.LockResult = false;
  ui.Answer(mrOk);
  EXPECT_TRUE(d.Flush());
  ASSERT_EQ(ui.Messages.size(), 1u);
  EXPECT_EQ(ui.Messages[0].Msg, "Could not lock memory: (XR#871)");
  EXPECT_EQ(d.WriteCalls, 0);
  EXPECT_TRUE(d.Get_Cache()->Has_Changes());

  // The unlock fails only after the write back has taken place, as the write count shows.
  d.LockResult = true;
  d.UnlockResult = false;
  try {
    d.Flush();
    ADD_FAILURE() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ(e.Message(), "Flush memory: UNLOCK failed (XR#868)");
  }
  EXPECT_EQ(d.WriteCalls, 1);
  d.UnlockResult = true;
  // Unlock is called again once it can succeed.
  EXPECT_TRUE(d.Unlock());
}

// --- the overlay tree ---

TEST(TVTree, HoldsAtMostTenThousandSectors) {
  // Adds sectors 0, 3, ..., 29997, exactly kMaxNodes of them.
  TVTree tree;
  for (int64_t s = 0; s < TVTree::kMaxNodes; ++s) tree.Add(s * 3)->Buffer[0] = 1;
  EXPECT_EQ(tree.Count(), 10000);
  // Even when full, adding a sector already present gives back its node.
  EXPECT_EQ(tree.Add(300)->Sector, 300) << "an existing sector is no new node";
  try {
    tree.Add(1);
    ADD_FAILURE() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ(e.Message(), "You reached the max. amount of cachable sectors (10000)! (XR#553)");
  }
  // The refused sector was not inserted.
  EXPECT_EQ(tree.Find_Sector(1), nullptr);
  // 29997 = 9999 * 3 is the last sector added, still found with its data.
  ASSERT_NE(tree.Find_Sector(29997), nullptr);
  EXPECT_EQ(tree.Find_Sector(29997)->Buffer[0], 1);
}

}  // namespace
}  // namespace quarvel::testing
