// Physical disks keep the drive contract, on the fake tree: a disk of 512-byte sectors with
// failing sectors, and a disk of 4096-byte sectors that only takes aligned transfers.
#include <memory>
#include <vector>

#include "drive/bios_drive.h"
#include "fixtures/drive_contract.h"
#include "fixtures/fake_block_tree.h"

namespace quarvel::testing {
namespace {

class TBiosDriveFactory : public TDriveContractFactory {
 public:
  explicit TBiosDriveFactory(int64_t SectorSize) : fSectorSize(SectorSize) {}
  std::string Name() const override { return "BiosDrive" + std::to_string(fSectorSize); }
  std::unique_ptr<TLowLevelDrive> Make(const std::vector<uint8_t>& Content,
                                       const std::set<int64_t>& Bad) override {
    // Each drive gets its own tree and platform, kept as long as the factory.
    fTrees.push_back(std::make_unique<TFakeBlockTree>());
    fTrees.back()->Add_Disk(TFakeDisk("sda", Content).Sector_Sizes(fSectorSize, fSectorSize));
    fPlatforms.push_back(std::make_unique<TFakeTreePlatform>(*fTrees.back()));
    TFakeTreePlatform& platform = *fPlatforms.back();
    platform.Bad_Sectors["sda"] = Bad;
    if (fSectorSize != 512) platform.Aligned_Only = {"sda"};
    return std::make_unique<TBiosDrive>(platform, 128);
  }
  // A failing 4096-byte sector takes its eight 512-byte neighbours with it, which the
  // contract's failure cases do not expect.
  bool Can_Fail_Reads() const override { return fSectorSize == 512; }

 private:
  int64_t fSectorSize;
  std::vector<std::unique_ptr<TFakeBlockTree>> fTrees;
  std::vector<std::unique_ptr<TFakeTreePlatform>> fPlatforms;
};

INSTANTIATE_TEST_SUITE_P(BiosDrive, DriveContract,
                         ::testing::Values(std::make_shared<TBiosDriveFactory>(512),
                                           std::make_shared<TBiosDriveFactory>(4096)),
                         Drive_Contract_Name);

}  // namespace
}  // namespace quarvel::testing
