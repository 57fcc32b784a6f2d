#include "app/cli/cells_command.h"

#include <cstdio>
#include <cstring>

#include "app/cli/cli_args.h"
#include "app/cli/drive_target.h"
#include "engine/colors.h"
#include "engine/sector_statistics.h"

namespace quarvel::cli {

namespace {

// The window the map reads through, so the command sees what the map shows.
constexpr int32_t kReadAhead = 64;

}  // namespace

int Run_Cells(std::vector<std::string> args) {
  const int64_t from = Take_Count_Option(args, "--from").value_or(0);
  const auto count_option = Take_Count_Option(args, "--count");
  Reject_Unknown_Options(args);
  if (args.size() != 1) throw TUsageError{"cells expects exactly one FILE"};

  // A drive that cannot be opened has been reported on stderr.
  const TDriveTarget target = Open_Drive_Target(args[0]);
  if (target.Drive == nullptr) return 1;
  TLowLevelDrive& drive = *target.Drive;

  const int64_t total = drive.Total_Sectors();
  const auto [start, end] = Clip_Sector_Range(from, count_option, total);

  // The entropy of the sector after the current one is found again at the next step, and the
  // memo keeps a sector's bytes after the next read has moved the window over them.
  TEntropyMemo entropies;
  for (int64_t sector = start; sector < end; ++sector) {
    unsigned cells[kViewCount] = {0, 0, 0, 0, 0};
    const uint8_t* bytes = nullptr;
    uint16_t code = 0;
    if (drive.Read_Fast(kReadAhead, sector, false, bytes, code)) {
      const TSectorEntropy entropy = entropies.Entropy(bytes);
      cells[vwEntropy] = Entropy_Cell(entropy);
      cells[vwDataType] = View_Value_Of_Buffer(vwDataType, bytes);
      cells[vwMean] = View_Value_Of_Buffer(vwMean, bytes);
      cells[vwDominantFrequency] = View_Value_Of_Buffer(vwDominantFrequency, bytes);
      if (sector + 1 < total && drive.Read_Fast(kReadAhead, sector + 1, false, bytes, code))
        cells[vwEntropyDiff] = Entropy_Diff_Cell(entropy, entropies.Entropy(bytes));
    }
    std::printf("%lld %u %u %u %u %u\n", static_cast<long long>(sector), cells[0], cells[1],
                cells[2], cells[3], cells[4]);
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quarvel-cli: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  if (drive.Get_BadReadWriteAttempts() > 0) {
    std::fprintf(stderr, "quarvel-cli: %lld reads of '%s' failed; their sectors show cells 0\n",
                 static_cast<long long>(drive.Get_BadReadWriteAttempts()), args[0].c_str());
    return 1;
  }
  return 0;
}

}  // namespace quarvel::cli
