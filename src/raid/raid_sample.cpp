/*
 * Reads a fixed number of leading sectors from every member in chunks. For each sector it stores
 * features per member and, after the members, for the XOR of all members. Per row it counts zeros,
 * identity, zero XOR and a unique member equal to the XOR, and it keeps copies of partition-table
 * sectors up to a cap. Step is called after each chunk with the sectors done; returning false
 * stops the reading and leaves later features default.
 */
#include "raid/raid_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "drive/partition_types.h"
#include "engine/sector_statistics.h"
#include "foundation/little_endian.h"
#include "fs/retrieve_boot_sectors.h"

namespace quarvel {

namespace {

constexpr size_t kBytes = 512;
// Entropy of a sector of random bytes: 512 draws over 256 values give about 0.955.
constexpr float kRandomEntropy = 0.93F;

bool All_Zero(const uint8_t* p) {
  for (size_t i = 0; i < kBytes; ++i)
    if (p[i]) return false;
  return true;
}

// An all-zero sector carries only the zero flag. Any other sector gets entropy, mean and type, and
// may carry both the table and boot flags.
TSectorFeature Feature_Of(const uint8_t* p) {
  TSectorFeature f;
  if (All_Zero(p)) {
    f.Flags = TSectorFeature::kZero;
    return f;
  }
  f.Entropy = static_cast<float>(Entropy_Of_Buffer(p, static_cast<int>(kBytes)));
  f.Mean = static_cast<float>(Mean_Of_Buffer(p, static_cast<int>(kBytes)));
  f.Type = View_Value_Of_Buffer(vwDataType, p);
  if (Is_Partition_Table_Sector(p)) f.Flags |= TSectorFeature::kTable;
  if (Is_Volume_Boot_Sector(p)) f.Flags |= TSectorFeature::kBoot;
  return f;
}

}  // namespace

// Two zero sectors match fully, and a zero against a non-zero sector not at all. Otherwise the
// score is 1 minus the weighted gaps, floored at 0. For example, entropies 0.50 and 0.60 with
// equal mean and type give 0.7.
double Sector_Similarity(const TSectorFeature& A, const TSectorFeature& B) {
  const bool za = A.Flags & TSectorFeature::kZero;
  const bool zb = B.Flags & TSectorFeature::kZero;
  if (za && zb) return 1.0;
  if (za != zb) return 0.0;
  const double d = std::fabs(A.Entropy - B.Entropy) * 3 + std::fabs(A.Mean - B.Mean) * 3 +
                   (A.Type == B.Type ? 0.0 : 0.3);
  return std::max(0.0, 1.0 - d);
}

// Needs the 55 AA signature, no jump opcode at byte 0, and a boot indicator of 0 or 0x80 in all
// four entries. Each used entry needs a non-zero start and size, and at least one entry must be
// used.
bool Is_Partition_Table_Sector(const uint8_t* S) {
  if (S[510] != 0x55 || S[511] != 0xAA) return false;
  // A volume boot sector carries the same signature; a table has none of its jump opcodes.
  if (S[0] == 0xEB || S[0] == 0xE9) return false;
  int used = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = S + 446 + i * 16;
    if (e[0] != 0 && e[0] != 0x80) return false;
    if (e[4] == 0) continue;
    if (Le32(e + 8) == 0 || Le32(e + 12) == 0) return false;
    ++used;
  }
  return used > 0;
}

TRaidSample::TRaidSample(const std::vector<TLowLevelDrive*>& Members, int64_t Sectors,
                         const std::function<bool(int64_t Done)>& Step)
    : fMembers(static_cast<int>(Members.size())), fSectors(std::max<int64_t>(0, Sectors)) {
  const size_t m = Members.size();
  // Laid out member-major, with member i's sector s at i * fSectors + s. Index m holds the XOR
  // features.
  fFeatures.resize((m + 1) * static_cast<size_t>(fSectors));
  fXorMember.assign(static_cast<size_t>(fSectors), -1);
  XorMemberRows.assign(m, 0);
  ZeroSectors.assign(m, 0);
  RandomSectors.assign(m, 0);
  UnreadSectors.assign(m, 0);
  std::vector<uint8_t> chunk(m * kChunk * kBytes);
  std::vector<uint8_t> xored(kBytes);
  for (int64_t start = 0; start < fSectors; start += kChunk) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(kChunk, fSectors - start));
    for (size_t i = 0; i < m; ++i) {
      uint8_t* buf = chunk.data() + i * kChunk * kBytes;
      uint16_t code = 0;
      // If the whole chunk cannot be read, the member is reread sector by sector. Sectors that
      // still fail become zeros and are counted.
      if (Members[i]->Read_Buffered(start, count, buf, code)) continue;
      for (int32_t s = 0; s < count; ++s) {
        if (Members[i]->Read_Buffered(start + s, 1, buf + s * kBytes, code)) continue;
        std::memset(buf + s * kBytes, 0, kBytes);
        ++UnreadSectors[i];
      }
    }
    for (int32_t s = 0; s < count; ++s) {
      const int64_t sector = start + s;
      std::memset(xored.data(), 0, kBytes);
      bool any = false;
      // Identity is judged against member 0's copy of the same sector.
      bool identical = true;
      const uint8_t* first = chunk.data() + static_cast<size_t>(s) * kBytes;
      for (size_t i = 0; i < m; ++i) {
        const uint8_t* p = chunk.data() + (i * kChunk + static_cast<size_t>(s)) * kBytes;
        TSectorFeature& f = fFeatures[i * static_cast<size_t>(fSectors) + sector];
        f = Feature_Of(p);
        if (f.Flags & TSectorFeature::kZero) {
          ++ZeroSectors[i];
        } else {
          any = true;
          if (f.Entropy >= kRandomEntropy) ++RandomSectors[i];
        }
        // Only the first kMaxTables table sectors are copied; later ones keep their flag but have
        // no bytes.
        if ((f.Flags & TSectorFeature::kTable) && fTables.size() < kMaxTables)
          fTables[{static_cast<int>(i), sector}] = std::vector<uint8_t>(p, p + kBytes);
        if (i > 0 && std::memcmp(p, first, kBytes) != 0) identical = false;
        for (size_t b = 0; b < kBytes; ++b) xored[b] ^= p[b];
      }
      fFeatures[m * static_cast<size_t>(fSectors) + sector] = Feature_Of(xored.data());
      ++Rows;
      // All-zero rows count in Rows but in none of the relation counters.
      if (!any) continue;
      ++NonZeroRows;
      if (identical) ++IdenticalRows;
      // A zero XOR row is not searched for a matching member, since any all-zero member would
      // match it.
      if (All_Zero(xored.data())) {
        ++XorZeroRows;
        continue;
      }
      int found = -1;
      int matches = 0;
      for (size_t i = 0; i < m; ++i) {
        const uint8_t* p = chunk.data() + (i * kChunk + static_cast<size_t>(s)) * kBytes;
        if (std::memcmp(p, xored.data(), kBytes) == 0) {
          found = static_cast<int>(i);
          ++matches;
        }
      }
      // Only a single matching member counts. When two members equal the XOR, the sector stays at
      // -1.
      if (matches == 1) {
        fXorMember[static_cast<size_t>(sector)] = static_cast<int8_t>(found);
        ++XorMemberRows[static_cast<size_t>(found)];
      }
    }
    if (Step && !Step(start + count)) {
      fCancelled = true;
      break;
    }
  }
}

const uint8_t* TRaidSample::Table_Bytes(int Member, int64_t Sector) const {
  const auto it = fTables.find({Member, Sector});
  return it == fTables.end() ? nullptr : it->second.data();
}

// Distinct sector numbers holding a kept table on any member, in ascending order.
std::vector<int64_t> TRaidSample::Table_Sectors() const {
  std::set<int64_t> sectors;
  for (const auto& [key, bytes] : fTables) sectors.insert(key.second);
  return {sectors.begin(), sectors.end()};
}

}  // namespace quarvel
