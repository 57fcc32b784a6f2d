// Image drives keep the drive contract, over real files of every image format.
#include "fixtures/compressed_images.h"
#include "fixtures/drive_contract.h"
#include "fixtures/test_files.h"
#include "image/big_file_stream.h"
#include "image/img_file_drive.h"

namespace quarvel::testing {
namespace {

// Image drives take the drive contract over a real file; Extension picks the format the
// content is written in (engine 3 for chunked images, one segment per 64 KiB for LZ4 ones).
class TImgFileDriveFactory : public TDriveContractFactory {
 public:
  explicit TImgFileDriveFactory(std::string Extension) : fExtension(std::move(Extension)) {}
  std::string Name() const override { return "ImgFileDrive" + fExtension.substr(1); }
  std::unique_ptr<TLowLevelDrive> Make(const std::vector<uint8_t>& Content,
                                       const std::set<int64_t>&) override {
    const std::string path = fFolder / ("contract" + std::to_string(fCount++) + fExtension);
    if (fExtension == ".img")
      Write_File(path, Content);
    else
      Write_Image(path, Content, fExtension == ".imz" ? 65536 : kSingleFileSegmentSize, 3);
    return std::make_unique<TImgFileDrive>(path);
  }
  bool Can_Fail_Reads() const override { return false; }

 private:
  std::string fExtension;
  TTempFolder fFolder;
  int fCount = 0;
};

INSTANTIATE_TEST_SUITE_P(ImgFile, DriveContract,
                         ::testing::Values(std::make_shared<TImgFileDriveFactory>(".img"),
                                           std::make_shared<TImgFileDriveFactory>(".imz"),
                                           std::make_shared<TImgFileDriveFactory>(".imc")),
                         Drive_Contract_Name);

}  // namespace
}  // namespace quarvel::testing
