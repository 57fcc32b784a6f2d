#include <cctype>
#include <filesystem>

#include "fixtures/drive_contract.h"
#include "fixtures/library_images.h"
#include "fixtures/test_files.h"
#include "image/img_file_drive.h"

namespace quarvel::testing {
namespace {

// Forensic and virtual-machine images take the drive contract too: the content is written as
// a raw file and turned into the image by the real tool of that kind. Without the tools the
// kinds are not instantiated.
class TLibraryImageDriveFactory : public TDriveContractFactory {
 public:
  explicit TLibraryImageDriveFactory(std::string Kind) : fKind(std::move(Kind)) {}
  std::string Name() const override {
    std::string name = "LibraryImage";
    for (char c : fKind)
      if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
  }
  std::unique_ptr<TLowLevelDrive> Make(const std::vector<uint8_t>& Content,
                                       const std::set<int64_t>&) override {
    const std::string folder = fFolder / std::to_string(fCount++);
    std::filesystem::create_directories(folder);
    const std::string raw = folder + "/content.raw";
    Write_File(raw, Content);
    std::string error;
    const std::string path = Make_Library_Image(Library_Image_Kind(fKind), raw, folder, error);
    EXPECT_NE("", path) << error;
    return std::make_unique<TImgFileDrive>(path);
  }
  bool Can_Fail_Reads() const override { return false; }

 private:
  std::string fKind;
  TTempFolder fFolder;
  int fCount = 0;
};

std::vector<TDriveContractParam> Library_Image_Factories() {
  std::vector<TDriveContractParam> factories;
  if (!Missing_Library_Image_Tools().empty()) return factories;
  for (const char* kind : {"qcow2", "vmdk_sparse", "vhd_dynamic", "vhdx", "e01"})
    factories.push_back(std::make_shared<TLibraryImageDriveFactory>(kind));
  return factories;
}

INSTANTIATE_TEST_SUITE_P(LibraryImage, DriveContract,
                         ::testing::ValuesIn(Library_Image_Factories()), Drive_Contract_Name);

}  // namespace
}  // namespace quarvel::testing
