// A striped layout over member drives: cycles of stripe rows, each row a list of block
// expressions, one block of BlockSize sectors each. Expressions are compiled when the loop is
// built, so reads do no parsing and rebuild whole runs of sectors at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/block_expression.h"
#include "image/schedule_item_drive.h"

namespace quarvel {

class TScheduleLoop {
 public:
  // The sectors one run of a computed (XOR or Reed-Solomon) expression may cover.
  static constexpr int32_t kRunSectors = 64;

  int64_t LoopRepeat = 0;
  std::vector<TScheduleItemDrive> Drives;
  std::vector<std::string> Stripes;
  int32_t BlockSize = 1;

  // Checks and compiles the stripes against the members; raises a clear error naming the
  // stripe for a bad expression, and for geometry that does not fit 64 bits.
  void Compile();

  int64_t Stripe_Sectors(int idx) const;
  int64_t Cycle_Sectors() const { return fCycleSectors; }
  int64_t Total_Sectors() const;

  // LBA relative to the loop; Cnt sectors into Buf.
  bool _Read(int64_t LBA, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode);
  // Expression at member sector X (before each member's DriveFromSec), Cnt sectors of one block.
  bool Read_DrvExp(const TBlockExpression& DrvExp, int64_t X, int32_t Cnt, uint8_t* Buf,
                   uint16_t& ErrCode);
  bool Eval_ReedSalomon_Exp(const TBlockTerm& ReedExp, int64_t X, int32_t Cnt, uint8_t* Buf,
                            uint16_t& ErrCode);

  // "(" repeat "," block size, "," member infos, ",(" stripe ")" ... ")".
  std::string Info() const;
  // The member drive of the last read (for error texts and policy), or nullptr.
  TLowLevelDrive* LastDrive() const { return fLastDrive; }

 private:
  // Member m's sectors X .. X+Cnt-1 (before DriveFromSec): what lies on the drive is read,
  // the rest (no drive, before its start, beyond its end) is zeros.
  bool Read_Member(int m, int64_t X, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode);

  std::vector<std::vector<TBlockExpression>> fRows;
  std::vector<int64_t> fStripeStart;
  int64_t fCycleSectors = 0;
  TLowLevelDrive* fLastDrive = nullptr;
  // Scratch for one term's run and one Reed-Solomon token's run, sized once by Compile.
  std::vector<uint8_t> fTerm;
  std::vector<uint8_t> fToken;
};

}  // namespace quarvel
