// TColors: the source of cell values for one drive. Asked for a sector in a view it answers from
// its value cache or, when the cache has nothing yet, reads the sector through the drive's
// read-ahead window, evaluates it and remembers the cell. It also evaluates a whole drive in one
// run behind the wait window, and keeps its cache in a data file tied to the drive's identity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/cls_cache.h"
#include "engine/sector_entropy.h"
#include "foundation/progress.h"

namespace quarvel {

class TLowLevelDrive;

// The cell of one view for the 512 bytes of a sector; Next is the following sector, needed by
// view 1 only (nullptr when it cannot be read, which gives 0). Views outside 0..4 give 0. Depends
// on nothing but the bytes, so evaluations of different sectors may run side by side.
uint8_t Evaluate_View(int View, const uint8_t* Sector, const uint8_t* Next);

// The entropies of the last two sectors evaluated, found again by their bytes. Views 0 and 1
// both need a sector's entropy, and view 1 also the next sector's, which is the following
// sector's own: in a run over consecutive sectors each entropy is then computed once instead of
// three times. Keyed by content, so it can never answer for other bytes.
class TEntropyMemo {
 public:
  // The estimated entropy of Sector, with Bytes pointing at the memo's copy of the sector: the
  // copy stays until two other sectors have been looked up, so it outlasts the window that
  // held the sector.
  TSectorEntropy Entropy(const uint8_t* Sector);

 private:
  static constexpr int kSlots = 2;
  uint8_t fBytes[kSlots][512];
  double fEntropy[kSlots] = {};
  bool fValid[kSlots] = {};
  int fNext = 0;
};

class TColors {
 public:
  // Sectors of the drive's read-ahead window.
  static constexpr int32_t kReadAhead = 64;

  // Drive is not owned and must outlive the source. ARecSize is the number of views the map
  // shows. The window bounds are taken now and kept for the source's lifetime.
  TColors(TLowLevelDrive* ADrive, int ARecSize);
  ~TColors();
  TColors(const TColors&) = delete;
  TColors& operator=(const TColors&) = delete;

  // The cell of Sector in view RecNo, from the cache or from the drive. 0 when the sector (or,
  // for view 1, the next one) cannot be read; such a sector is read again on the next request.
  uint8_t Get_Item(int64_t Sector, int RecNo) {
    const uint8_t cell = Cache->Get_Item(Sector - FromSector, RecNo);
    return cell != 0 ? cell : Get_Item_From_Drive(Sector, RecNo);
  }
  // Reads and evaluates the sector and stores the cell; nothing is stored when it cannot be
  // read, for a view outside 0..4, or for a sector before the window (whose cells have no place
  // in the cache).
  uint8_t Get_Item_From_Drive(int64_t Sector, int RecNo);

  // Evaluates every sector of the window for the views whose bit is set in Views (bit v: view
  // v), with the main window disabled and progress in the wait window. Escape asks whether to
  // cancel; cells computed until then stay. Cells already in the cache (loaded from a data file,
  // or left by a cancelled run) are kept and not read again, so a run resumes where another
  // stopped. Jobs workers read and evaluate side by side when the drive allows it
  // (TWholeDriveEvaluation); the cells are the same for any number. When the run needs more
  // memory than the system has available, the user is asked first and any answer but Yes
  // starts nothing (the result is then false).
  bool Analyze_Whole_Drive(uint32_t Views, int Jobs = 1);
  // Bytes of memory Analyze_Whole_Drive(Views, Jobs) would take beyond what the cache holds.
  int64_t Whole_Drive_Memory(uint32_t Views, int Jobs) const;
  // Workers Analyze_Whole_Drive(Views, Jobs) would use.
  int Whole_Drive_Workers(uint32_t Views, int Jobs) const;
  // How the last whole-drive run went: the sectors it walked, how long it took, whether Escape
  // stopped it. All 0 before the first run.
  struct TRunResult {
    int64_t Sectors = 0;
    int64_t Ms = 0;
    bool Stopped = false;
  };
  const TRunResult& Last_Run() const { return fLastRun; }

  // The cache as a data file under the drive's identity. Saving never writes to a device,
  // FIFO or folder nor to any file the drive reads. Loading a file that is no data file of
  // this program raises EReadError ""<full path>" is not a Quarvel data file."; loading one
  // made for another drive asks first, and any answer but Yes leaves the cache empty.
  void Save_Data(const std::string& FileName);
  void Load_Data(const std::string& FileName);

  // The drive's description as the data file stores it.
  std::string Drive_Identity() const;

  TClsCache& Get_Cache() { return *Cache; }
  const TClsCache& Get_Cache() const { return *Cache; }
  int64_t Get_FromSector() const { return FromSector; }
  int64_t Get_ToSector() const { return ToSector; }
  TLowLevelDrive* Get_Drive() const { return Drive; }
  int Get_RecSize() const { return RecSize; }

  // The clock the remaining time of Analyze_Whole_Drive is measured with (milliseconds);
  // nullptr restores the steady clock.
  void Set_Clock(TTickSource Clock);
  // Where the memory available to a run is learnt (bytes, -1 unknown); nullptr restores the
  // system's figure.
  void Set_Memory_Source(int64_t (*Source)());
  // Sectors a worker of Analyze_Whole_Drive takes at a time (tests cut short runs).
  void Set_Run_Length(int64_t Sectors) { fRunLength = Sectors; }

 private:
  // The estimated time left when Sector (inside the window) is reached after ElapsedMs.
  int64_t Remaining_Seconds(int64_t ElapsedMs, int64_t Sector) const;
  // The wait window's text and progress for Sector of a run that started at StartMs.
  void Show_Progress(int64_t Sector, int64_t StartMs) const;
  // False when the run needs more memory than is available and the user does not want it.
  bool Memory_Agreed(int64_t Needed) const;

  friend class TAnalyzeMonitor;

  std::unique_ptr<TClsCache> Cache;
  TLowLevelDrive* Drive;
  int RecSize;
  int64_t FromSector = 0;
  int64_t ToSector = -1;
  TTickSource fClock;
  int64_t (*fMemorySource)();
  int64_t fRunLength = 0;
  TEntropyMemo fEntropies;
  TRunResult fLastRun;
};

}  // namespace quarvel
