/*
 * Compiles a striped loop's stripe texts into rows of block expressions with their start sectors,
 * then maps each loop sector to a member block and rebuilds it. _Read splits a request at block
 * boundaries, and at kRunSectors for computed expressions. It hands each piece to Read_DrvExp,
 * which reads a plain member directly or XORs its terms, each a member block or a Reed-Solomon sum
 * from Eval_ReedSalomon_Exp. Read_Member clips every member read to the drive and fills the rest
 * with zeros. Compile must run before any read, because it builds the rows and sizes the two
 * scratch buffers the computed paths share.
 */
#include "image/schedule_loop.h"

#include <algorithm>
#include <cstring>

#include "drive/drive_types.h"
#include "foundation/notify.h"
#include "image/reed_solomon.h"

namespace quarvel {

namespace {

constexpr size_t kSector = kDriveSectorSize;

// XORs len bytes of src into dst; computed expressions build up their output one term's run at a
// time this way.
void Xor_Into(uint8_t* dst, const uint8_t* src, size_t len) {
  for (size_t i = 0; i < len; ++i) dst[i] ^= src[i];
}

}  // namespace

void TScheduleLoop::Compile() {
  // BlockSize 0 would divide by zero in _Read.
  if (BlockSize < 1) Raise_Notify("Loop: block size must be at least 1 sector");
  fRows.clear();
  fStripeStart.clear();
  int64_t start = 0;
  const int members = static_cast<int>(Drives.size());
  for (size_t k = 0; k < Stripes.size(); ++k) {
    std::vector<TBlockExpression> row;
    const std::string& text = Stripes[k];
    // A stripe of only white space compiles to an empty row, which has zero sectors and shares its
    // start with the next stripe.
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
      size_t from = 0;
      for (;;) {
        // Each comma-separated piece is one block, and the last piece runs to the end of the text,
        // so "0,1,2" yields three blocks.
        const size_t at = text.find(',', from);
        row.push_back(Parse_Block_Expression(
            text.substr(from, at == std::string::npos ? at : at - from), members));
        if (at == std::string::npos) break;
        from = at + 1;
      }
    }
    fRows.push_back(std::move(row));
    fStripeStart.push_back(start);
    // Stripe_Sectors reads fRows[k], so row k must be pushed before this call; otherwise it would
    // return 0.
    if (__builtin_add_overflow(start, Stripe_Sectors(static_cast<int>(k)), &start))
      Raise_Notify("Loop: the cycle is longer than 2^63 sectors");
  }
  fCycleSectors = start;
  // Member sectors grow to LoopRepeat × stripes × block size: that, and the loop's length,
  // must fit 64 bits.
  int64_t member_end = 0;
  int64_t total = 0;
  // For any sector inside Total_Sectors, the member sector X in _Read stays below LoopRepeat ×
  // stripes × BlockSize, so this product bounds every member address. total is the product
  // Total_Sectors later returns unchecked.
  if (__builtin_mul_overflow(LoopRepeat, static_cast<int64_t>(Stripes.size()), &member_end) ||
      __builtin_mul_overflow(member_end, static_cast<int64_t>(BlockSize), &member_end) ||
      __builtin_mul_overflow(fCycleSectors, LoopRepeat, &total))
    Raise_Notify("Loop: repeat " + std::to_string(LoopRepeat) +
                 " makes the loop longer than 2^63 sectors");
  // The scratch buffers hold one run, because _Read never asks a computed expression for more than
  // min(BlockSize, kRunSectors) sectors.
  const size_t run = static_cast<size_t>(std::min(BlockSize, kRunSectors)) * kSector;
  fTerm.assign(run, 0);
  fToken.assign(run, 0);
}

int64_t TScheduleLoop::Stripe_Sectors(int idx) const {
  if (idx < 0 || static_cast<size_t>(idx) >= fRows.size()) return 0;
  return static_cast<int64_t>(fRows[static_cast<size_t>(idx)].size()) * BlockSize;
}

int64_t TScheduleLoop::Total_Sectors() const {
  return fCycleSectors * LoopRepeat;
}

bool TScheduleLoop::_Read(int64_t LBA, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode) {
  ErrCode = 0;
  // A cycle with no sectors reads as zeros, which also keeps the division below from seeing 0.
  if (fCycleSectors <= 0) {
    std::memset(Buf, 0, static_cast<size_t>(Cnt) * kSector);
    return true;
  }
  const int64_t stripes = static_cast<int64_t>(fRows.size());
  int64_t r = LBA;
  int32_t left = Cnt;
  while (left > 0) {
    const int64_t cycle = r / fCycleSectors;
    const int64_t off = r % fCycleSectors;
    // The last stripe starting at or before off: blank stripes share their start with the next
    // and are passed over.
    const size_t k = static_cast<size_t>(
        std::upper_bound(fStripeStart.begin(), fStripeStart.end(), off) - fStripeStart.begin() - 1);
    const int64_t j = off - fStripeStart[k];
    const TBlockExpression& e = fRows[k][static_cast<size_t>(j / BlockSize)];
    const int64_t in_block = j % BlockSize;
    // Each stripe row is one block at the same row on every member, row cycle × stripes + k.
    // Example: BlockSize 4, stripes "0,1" and "1,0", so the cycle is 16 sectors. LBA 21 gives
    // cycle 1, off 5, k 0, j 5, the expression at index 1, in_block 1, X = (1×2+0)×4+1 = 9, and n
    // at most 3.
    const int64_t X = (cycle * stripes + static_cast<int64_t>(k)) * BlockSize + in_block;
    int32_t n = static_cast<int32_t>(std::min<int64_t>(left, BlockSize - in_block));
    // Computed expressions go through the scratch buffers, so their pieces also stop at
    // kRunSectors.
    if (!e.Plain()) n = std::min(n, kRunSectors);
    if (!Read_DrvExp(e, X, n, Buf, ErrCode)) return false;
    Buf += static_cast<size_t>(n) * kSector;
    left -= n;
    r += n;
  }
  return true;
}

bool TScheduleLoop::Read_Member(int m, int64_t X, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode) {
  const TScheduleItemDrive& member = Drives[static_cast<size_t>(m)];
  std::memset(Buf, 0, static_cast<size_t>(Cnt) * kSector);
  // Buf was zeroed first, so a member without a drive reads as zeros.
  if (!member.LLDrive) return true;
  fLastDrive = member.LLDrive;
  // The part of the run that lies on the drive.
  const int64_t total = member.LLDrive->Total_Sectors();
  int64_t first = 0;
  int64_t from = 0;
  // A start that overflows lies on no drive, so the run stays zeros.
  if (__builtin_add_overflow(X, member.DriveFromSec, &from)) return true;
  if (from < 0) first = -from;
  if (first >= Cnt) return true;
  // Example with a 100-sector drive and Cnt 4. If from is -2, first is 2 and last is 4: drive
  // sectors 0..1 land at Buf sector 2. If from is 98, last is 2: sectors 98..99 are read and Buf
  // sectors 2..3 stay zero.
  const int64_t last = std::min<int64_t>(Cnt, total - from);
  if (last <= first) return true;
  return Read_Source(*member.LLDrive, from + first, static_cast<int32_t>(last - first),
                     Buf + first * static_cast<int64_t>(kSector), ErrCode);
}

bool TScheduleLoop::Read_DrvExp(const TBlockExpression& DrvExp, int64_t X, int32_t Cnt,
                                uint8_t* Buf, uint16_t& ErrCode) {
  // A plain expression reads straight into Buf, with no scratch, so its pieces are capped only by
  // the block end.
  if (DrvExp.Plain()) return Read_Member(DrvExp.Terms[0].Member, X, Cnt, Buf, ErrCode);
  const size_t len = static_cast<size_t>(Cnt) * kSector;
  std::memset(Buf, 0, len);
  for (const TBlockTerm& term : DrvExp.Terms) {
    if (term.Member < 0) {
      // A negative member marks a Reed-Solomon term, and its sum is built in fTerm.
      if (!Eval_ReedSalomon_Exp(term, X, Cnt, fTerm.data(), ErrCode)) return false;
    } else {
      // BlockOffset selects the block that many rows away on the member, at X + BlockOffset ×
      // BlockSize.
      int64_t at = X;
      if (__builtin_mul_overflow(term.BlockOffset, static_cast<int64_t>(BlockSize), &at) ||
          __builtin_add_overflow(at, X, &at)) {
        continue;  // so far off that no member has it: zeros
      }
      if (!Read_Member(term.Member, at, Cnt, fTerm.data(), ErrCode)) return false;
    }
    Xor_Into(Buf, fTerm.data(), len);
  }
  return true;
}

bool TScheduleLoop::Eval_ReedSalomon_Exp(const TBlockTerm& ReedExp, int64_t X, int32_t Cnt,
                                         uint8_t* Buf, uint16_t& ErrCode) {
  // Buf here is fTerm from Read_DrvExp, so tokens are read into the separate fToken and do not
  // overwrite the sum. Cnt is at most kRunSectors, so len fits an int.
  const int len = Cnt * static_cast<int>(kSector);
  std::memset(Buf, 0, static_cast<size_t>(len));
  for (size_t i = 0; i < ReedExp.RsTokens.size(); ++i) {
    const uint8_t c = ReedExp.RsCoefficients[i];
    // A negative token or a zero coefficient adds nothing, so nothing is read for it.
    if (ReedExp.RsTokens[i] < 0 || c == 0) continue;
    if (!Read_Member(ReedExp.RsTokens[i], X, Cnt, fToken.data(), ErrCode)) return false;
    GF_Mul_Xor(Buf, fToken.data(), len, c);
  }
  return true;
}

std::string TScheduleLoop::Info() const {
  // Rebuilds the loop's written form from its fields, using the stripe texts as written rather
  // than the compiled rows.
  std::string s = "(" + std::to_string(LoopRepeat) + "," + std::to_string(BlockSize);
  for (const auto& d : Drives) s += "," + d.Info();
  for (const auto& stripe : Stripes) s += ",(" + stripe + ")";
  return s + ")";
}

}  // namespace quarvel
