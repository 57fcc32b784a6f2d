// Image drives keep the drive contract, over real files.
#include "fixtures/drive_contract.h"
#include "fixtures/test_files.h"
#include "image/img_file_drive.h"

namespace quarvel::testing {
namespace {

// Image drives take the drive contract over a real file.
class TImgFileDriveFactory : public TDriveContractFactory {
 public:
  std::string Name() const override { return "ImgFileDrive"; }
  std::unique_ptr<TLowLevelDrive> Make(const std::vector<uint8_t>& Content,
                                       const std::set<int64_t>&) override {
    const std::string path = fFolder / ("contract" + std::to_string(fCount++) + ".img");
    Write_File(path, Content);
    return std::make_unique<TImgFileDrive>(path);
  }
  bool Can_Fail_Reads() const override { return false; }

 private:
  TTempFolder fFolder;
  int fCount = 0;
};

INSTANTIATE_TEST_SUITE_P(ImgFile, DriveContract,
                         ::testing::Values(std::make_shared<TImgFileDriveFactory>()),
                         Drive_Contract_Name);

}  // namespace
}  // namespace quarvel::testing
