#include "engine/colors.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>

#include "drive/low_level_drive.h"
#include "engine/qvd_stream.h"
#include "engine/sector_statistics.h"
#include "engine/whole_drive_evaluation.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/full_path.h"
#include "foundation/machine_resources.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/text_format.h"
#include "foundation/user_interaction.h"
#include "foundation/wait_run_guard.h"

namespace quarvel {

namespace {

constexpr int64_t kProgressStep = 10000;
// Made once: the Escape check runs for every sector.
const std::string kNoQuestion;

// The start of every version text a data file of this program carries.
constexpr std::string_view kDataFileMark = "Velden's Quarvel Data,";
static_assert(std::string_view(TClsCache::kVersionString).starts_with(kDataFileMark));

}  // namespace

// Progress and cancel of a whole-drive run: the Escape check before every sector and the wait
// window every 10,000 sectors with one worker; with several, both every few milliseconds, the
// wait window at the last multiple of 10,000 the sectors done have reached.
class TAnalyzeMonitor : public TEvaluationMonitor {
 public:
  TAnalyzeMonitor(const TColors& Colors, int64_t StartMs) : fColors(Colors), fStartMs(StartMs) {}
  bool Before_Sector(int64_t Sector) override {
    fReached = Sector;
    if (Escape_Pressed(kNoQuestion, true)) return Stop();
    if (Sector % kProgressStep == 0) fColors.Show_Progress(Sector, fStartMs);
    return true;
  }
  bool Poll(int64_t Sector) override {
    fReached = Sector;
    if (Escape_Pressed(kNoQuestion, true)) return Stop();
    const int64_t shown = Sector - Sector % kProgressStep;
    if (shown >= fColors.FromSector && shown != fShown) {
      fShown = shown;
      fColors.Show_Progress(shown, fStartMs);
    } else {
      User_Interaction().Process_Messages();
    }
    return true;
  }
  // The first sector not walked when the run was stopped or failed (the sectors before it are
  // done), or -1 before the first report.
  int64_t Reached() const { return fReached; }
  bool Stopped() const { return fStopped; }

 private:
  bool Stop() {
    fStopped = true;
    return false;
  }

  const TColors& fColors;
  int64_t fStartMs;
  int64_t fShown = -1;
  int64_t fReached = -1;
  bool fStopped = false;
};

namespace {

[[noreturn]] void Raise_Not_A_Data_File(const std::string& FileName) {
  throw EReadError(Format("\"%s\" is not a Quarvel data file.", {Full_Path(FileName)}));
}

}  // namespace

uint8_t Evaluate_View(int View, const uint8_t* Sector, const uint8_t* Next) {
  if (View == vwEntropyDiff) {
    if (!Next) return 0;
    return Entropy_Diff_Cell(Estimate_Sector_Entropy(Sector), Estimate_Sector_Entropy(Next));
  }
  return View_Value_Of_Buffer(View, Sector);
}

TSectorEntropy TEntropyMemo::Entropy(const uint8_t* Sector) {
  // The slot not used last is the one filled next, so the two last sectors looked up are kept.
  for (int k = 0; k < kSlots; ++k)
    if (fValid[k] && std::memcmp(fBytes[k], Sector, kSectorSize) == 0) {
      fNext = (k + 1) % kSlots;
      return {fEntropy[k], fBytes[k]};
    }
  const int k = fNext;
  fNext = (fNext + 1) % kSlots;
  std::memcpy(fBytes[k], Sector, kSectorSize);
  fEntropy[k] = Estimate_Sector_Entropy(fBytes[k]).Estimate;
  fValid[k] = true;
  return {fEntropy[k], fBytes[k]};
}

TColors::TColors(TLowLevelDrive* ADrive, int ARecSize)
    : Cache(std::make_unique<TClsCache>()),
      Drive(ADrive),
      RecSize(ARecSize),
      fClock(&Steady_Ms),
      fMemorySource(&Available_Memory_Bytes) {
  Assert(ADrive != nullptr, "TColors needs a drive", "colors", __LINE__);
  Drive->Get_Window(FromSector, ToSector);
}

TColors::~TColors() = default;

void TColors::Set_Clock(TTickSource Clock) {
  fClock = Clock ? Clock : &Steady_Ms;
}

void TColors::Set_Memory_Source(int64_t (*Source)()) {
  fMemorySource = Source ? Source : &Available_Memory_Bytes;
}

uint8_t TColors::Get_Item_From_Drive(int64_t Sector, int RecNo) {
  if (Sector < FromSector) return 0;
  const uint8_t* sector = nullptr;
  uint16_t code = 0;
  if (!Drive->Read_Fast(kReadAhead, Sector, false, sector, code)) return 0;
  uint8_t cell;
  if (RecNo == vwEntropy) {
    cell = Entropy_Cell(fEntropies.Entropy(sector));
  } else if (RecNo == vwEntropyDiff) {
    // Taken before the next read, which may move the window and overwrite this sector.
    const TSectorEntropy entropy = fEntropies.Entropy(sector);
    const uint8_t* next = nullptr;
    if (!Drive->Read_Fast(kReadAhead, Sector + 1, false, next, code)) return 0;
    cell = Entropy_Diff_Cell(entropy, fEntropies.Entropy(next));
  } else {
    cell = Evaluate_View(RecNo, sector, nullptr);
  }
  if (cell == 0) return 0;  // a view that has no values
  Cache->Put_Item(Sector - FromSector, RecNo, cell);
  return cell;
}

int64_t TColors::Remaining_Seconds(int64_t ElapsedMs, int64_t Sector) const {
  // In whole milliseconds and 128 bits the product cannot overflow and the cut to whole seconds
  // is exact: a floating-point detour could show 69:59:59 for 70 hours.
  const __int128 ms = static_cast<__int128>(std::max<int64_t>(ElapsedMs, 0)) * (ToSector - Sector) /
                      (Sector - FromSector);
  const __int128 seconds = ms / 1000;
  return seconds > INT64_MAX ? INT64_MAX : static_cast<int64_t>(seconds);
}

void TColors::Show_Progress(int64_t Sector, int64_t StartMs) const {
  int64_t remaining = 0;
  if (FromSector < Sector && Sector < ToSector)
    remaining = Remaining_Seconds(fClock() - StartMs, Sector);
  User_Interaction().Show_Wait(
      Format("Sector %d   %.2d:%.2d:%.2d",
             {Sector, remaining / 3600, remaining / 60 % 60, remaining % 60}),
      Percent(Sector, FromSector, ToSector), -1);
}

int64_t TColors::Whole_Drive_Memory(uint32_t Views, int Jobs) const {
  TWholeDriveEvaluation run(*Cache, *Drive, FromSector, ToSector, Views);
  run.Set_Run_Length(fRunLength);
  return run.Memory_Needed(Jobs);
}

int TColors::Whole_Drive_Workers(uint32_t Views, int Jobs) const {
  TWholeDriveEvaluation run(*Cache, *Drive, FromSector, ToSector, Views);
  run.Set_Run_Length(fRunLength);
  return run.Workers(Jobs);
}

bool TColors::Memory_Agreed(int64_t Needed) const {
  const int64_t available = fMemorySource();
  if (available < 0 || Needed <= available) return true;
  const int answer = Show_Message(
      Format("Evaluating the whole drive takes %s of memory for its values, but only %s are "
             "available.\rDo you want to start it all the same?",
             {Format_Size(4, static_cast<double>(Needed)),
              Format_Size(4, static_cast<double>(available))}),
      TMsgDlgType::mtWarning, mbYes | mbNo);
  return answer == mrYes;
}

bool TColors::Analyze_Whole_Drive(uint32_t Views, int Jobs) {
  TWholeDriveEvaluation run(*Cache, *Drive, FromSector, ToSector, Views);
  run.Set_Run_Length(fRunLength);
  if (!Memory_Agreed(run.Memory_Needed(Jobs))) return false;
  TUserInteraction& ui = User_Interaction();
  TWaitRunGuard guard(ui);
  ui.Show_Wait("Reading drive...", 0, -1);
  // One reading of the clock for both: a run's progress and its record start together.
  const int64_t start = fClock();
  TAnalyzeMonitor monitor(*this, start);
  fLastRun = {};
  // Also when an error ends the run: what was walked until then.
  struct TRecord {
    TRunResult& Run;
    const TAnalyzeMonitor& Monitor;
    bool Completed = false;
    int64_t From;
    int64_t To;
    int64_t Start;
    TTickSource& Clock;
    ~TRecord() {
      Run.Stopped = Monitor.Stopped();
      const int64_t reached = Completed && !Run.Stopped ? To + 1 : Monitor.Reached();
      Run.Sectors = std::max<int64_t>(0, reached - From);
      Run.Ms = Clock() - Start;
    }
  } record{fLastRun, monitor, false, FromSector, ToSector, start, fClock};
  run.Run(Jobs, monitor);
  record.Completed = true;
  return true;
}

std::string TColors::Drive_Identity() const {
  return Valid_Utf8(Drive->Info_For_Treeview() + ", " + Drive->Get_Window_Info());
}

void TColors::Save_Data(const std::string& FileName) {
  // Never onto the drive whose values these are, whichever name leads there.
  Cache->Save_Data(FileName, TClsCache::kVersionString, Drive_Identity(),
                   TProtectedFiles(Drive->Source_Files()));
}

void TColors::Load_Data(const std::string& FileName) {
  std::string version;
  std::string stored;
  // A file whose header is not the three texts, or whose version text is not this program's,
  // is some other file: saying so helps more than the first tag that did not fit.
  try {
    Cache->Load_Data(FileName, true, version, stored);
  } catch (const EReadError&) {
    Raise_Not_A_Data_File(FileName);
  }
  if (!version.starts_with(kDataFileMark)) Raise_Not_A_Data_File(FileName);
  if (stored != Drive_Identity()) {
    const int answer = Show_Message("This data file was created for a different drive:\r\t" +
                                        stored + "\rDo you want to continue?",
                                    TMsgDlgType::mtWarning, mbYes | mbNo);
    if (answer != mrYes) return;
  }
  Cache->Load_Data(FileName, false, version, stored);
}

}  // namespace quarvel
