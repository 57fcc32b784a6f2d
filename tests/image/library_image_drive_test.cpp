// Forensic and virtual-machine images (E01, VMDK, VHD/VHDX, QCOW) made by qemu-img and
// ewfacquire from one small raw disk, opened as image drives: every sector reads as in the raw
// image, nothing is ever written, the details say what the format records, and damaged,
// incomplete, encrypted and hostile files give one clear error naming the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "drive/sector_digest.h"
#include "fixtures/detail_rows.h"
#include "fixtures/library_images.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "fixtures/tool_runner.h"
#include "foundation/exceptions.h"
#include "image/big_file_stream.h"
#include "image/image_stream_factory.h"
#include "image/img_file_drive.h"
#include "image/libyal_stream.h"

namespace quarvel {
namespace {

using testing::Folder_State;
using testing::Read_File;
using testing::TScriptedInteraction;
using testing::TTempFolder;
using testing::Value_Of;
using Bytes = std::vector<uint8_t>;

constexpr long long kDiskBytes = 8LL << 20;

std::string Folder_Of(const std::string& Path) {
  return std::filesystem::path(Path).parent_path().string();
}

class LibraryImageDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = testing::Missing_Library_Image_Tools();
    if (!missing.empty()) GTEST_SKIP() << "tools missing: " << missing;
    fRaw = fFolder / "disk.raw";
    const std::string error = testing::Make_Fixture_Disk(fRaw, kDiskBytes);
    ASSERT_EQ("", error);
    fRawBytes = Read_File(fRaw);
  }

  // The image of that kind, made in its own folder (so each has only its own files).
  std::string Make(const std::string& Kind, const std::string& Subfolder = "") {
    const std::string folder = fFolder / (Subfolder.empty() ? Kind : Subfolder);
    std::filesystem::create_directories(folder);
    std::string error;
    const std::string path =
        testing::Make_Library_Image(testing::Library_Image_Kind(Kind), fRaw, folder, error);
    EXPECT_NE("", path) << error;
    return path;
  }

  // Every sector the drive shows, read the way the map reads: Read_Fast windows of 64.
  static Bytes Sweep(TLowLevelDrive& Drive) {
    Bytes all(static_cast<size_t>(Drive.Total_Sectors()) * 512);
    for (int64_t s = 0; s < Drive.Total_Sectors(); ++s) {
      const uint8_t* p = nullptr;
      uint16_t code = 0;
      if (!Drive.Read_Fast(64, s, false, p, code)) {
        ADD_FAILURE() << "sector " << s << " unreadable, code " << code;
        return {};
      }
      std::memcpy(all.data() + s * 512, p, 512);
    }
    return all;
  }

  TTempFolder fFolder;
  std::string fRaw;
  Bytes fRawBytes;
};

TEST_F(LibraryImageDrive, EveryFormatReadsTheRawDiskAndLeavesItsFilesUntouched) {
  for (const testing::TLibraryImageKind& kind : testing::Library_Image_Kinds()) {
    SCOPED_TRACE(kind.Name);
    const std::string path = Make(kind.Name);
    if (path.empty()) continue;
    const std::string folder = Folder_Of(path);
    testing::Age_Files(folder);
    const auto before = Folder_State(folder);
    {
      TImgFileDrive drive(path, {}, fmOpenReadWrite);  // even a writer's mode opens read-only
      ASSERT_TRUE(drive.Is_Open());
      auto* stream = dynamic_cast<TLibyalStream*>(drive.Get_Stream());
      ASSERT_NE(nullptr, stream);
      EXPECT_EQ(kind.Format, stream->Format_Name());
      EXPECT_TRUE(stream->ReadOnly());
      EXPECT_EQ(static_cast<int64_t>(fRawBytes.size()) / 512, drive.Total_Sectors());
      EXPECT_TRUE(Sweep(drive) == fRawBytes);
      // A copy for a second reader reads the same, through its own handles.
      auto twin = drive.Duplicate_Instance();
      Bytes last(512);
      uint16_t code = 0;
      ASSERT_TRUE(twin->Read(twin->Total_Sectors() - 1, 1, last.data(), code));
      EXPECT_TRUE(std::equal(last.begin(), last.end(), fRawBytes.end() - 512));
      // Writes go nowhere, and the size cannot change.
      EXPECT_FALSE(drive._Write(0, 1, last.data(), code));
      EXPECT_THROW(drive.Force_Size(), EStreamError);
      TDetailTable rows;
      drive.Info_Details_QVX_Table(rows);
      EXPECT_EQ("read-only", Value_Of(rows, "Open mode:"));
      // Every file the image is read from is protected from being written over.
      const auto sources = drive.Source_Files();
      for (const auto& [name, state] : before) {
        if (!state.Bytes.empty()) {
          EXPECT_NE(sources.end(), std::find(sources.begin(), sources.end(), name)) << name;
        }
      }
    }
    EXPECT_EQ(before, Folder_State(folder));
  }
}

TEST_F(LibraryImageDrive, DetailRowsShowWhatTheFormatRecords) {
  struct TCase {
    const char* Kind;
    std::map<std::string, std::string> Rows;
  };
  const std::string md5 = Md5_Hex(fRawBytes.data(), fRawBytes.size());
  const TCase cases[] = {
      {"e01",
       {{"Format:", "E01 (EnCase 6)"},
        {"Case number:", "CASE-20"},
        {"Evidence number:", "EV-7"},
        {"Examiner:", "Ann Examiner"},
        {"Description:", "demo disk"},
        {"Stored MD5:", md5},
        {"Media sector size:", "512 bytes"},
        {"Multi:", "True"}}},
      {"qcow2",
       {{"Format:", "QCOW"},
        {"Format version:", "3"},
        {"Virtual size:", "8,388,608 bytes"},
        {"Parent:", "none"}}},
      {"qcow1", {{"Format:", "QCOW"}, {"Format version:", "1"}}},
      {"vmdk_sparse",
       {{"Format:", "VMDK"},
        {"Disk type:", "monolithic sparse"},
        {"Extents:", "1"},
        {"Multi:", "False"}}},
      {"vmdk_flat", {{"Disk type:", "monolithic flat"}, {"Multi:", "True"}}},
      {"vhd_dynamic", {{"Format:", "VHD"}, {"Format version:", "1.0"}, {"Disk type:", "dynamic"}}},
      {"vhd_fixed", {{"Disk type:", "fixed"}, {"Virtual size:", "8,388,608 bytes"}}},
      {"vhdx", {{"Format:", "VHDX"}, {"Disk type:", "dynamic"}, {"Parent:", "none"}}},
      {"qcow2_overlay", {{"Parent:", fFolder / "qcow2_overlay/overlay.qcow2.base"}}},
      {"vmdk_child", {{"Parent:", fFolder / "vmdk_child/child.vmdk.base.vmdk"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    const std::string path = Make(c.Kind);
    TImgFileDrive drive(path);
    ASSERT_TRUE(drive.Is_Open());
    TDetailTable rows;
    drive.Info_Details_QVX_Table(rows);
    for (const auto& [label, value] : c.Rows) EXPECT_EQ(value, Value_Of(rows, label)) << label;
  }
  // The date of the acquisition and the SHA1 are there too; the acquisition time varies.
  TImgFileDrive e01(fFolder / "e01/evidence.E01");
  TDetailTable rows;
  e01.Info_Details_QVX_Table(rows);
  EXPECT_NE("(missing)", Value_Of(rows, "Acquisition date:"));
  EXPECT_EQ(40u, Value_Of(rows, "Stored SHA1:").size());
  EXPECT_NE(std::string::npos, Value_Of(rows, "<tab>Segment 0:").find("evidence.E01"));
}

TEST_F(LibraryImageDrive, SignatureChoosesTheFormatAndTheExtensionOnlyHints) {
  const std::string qcow = Make("qcow2");
  const std::string e01 = Make("e01");
  // A QCOW image under a raw image's name, and an E01 opened by its second segment.
  const std::string renamed = fFolder / "qcow2/looks-raw.img";
  std::filesystem::copy_file(qcow, renamed);
  EXPECT_EQ(TImageFormat::Qcow, Detect_Image_Format(renamed));
  const std::string second = fFolder / "e01/evidence.E02";
  EXPECT_EQ(TImageFormat::Ewf, Detect_Image_Format(second));
  for (const std::string& path : {renamed, second}) {
    TImgFileDrive drive(path);
    ASSERT_TRUE(drive.Is_Open()) << path;
    EXPECT_TRUE(Sweep(drive) == fRawBytes) << path;
  }
  // The raw disk is raw whatever else it starts with; a raw file called .vmdk is not one, and
  // the library that reads VMDK says so.
  EXPECT_EQ(TImageFormat::Raw, Detect_Image_Format(fRaw));
  const std::string fake = fFolder / "fake.vmdk";
  std::filesystem::copy_file(fRaw, fake);
  EXPECT_EQ(TImageFormat::Vmdk, Detect_Image_Format(fake));
  TScriptedInteraction ui;
  ui.Answer(mrOk);
  TImgFileDrive drive(fake);
  EXPECT_FALSE(drive.Is_Open());
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_NE(std::string::npos, ui.Messages[0].Msg.find("libvmdk")) << ui.Messages[0].Msg;
  // These formats are read, never written.
  EXPECT_THROW(Create_Image_Stream(fFolder / "new.qcow2", kSingleFileSegmentSize, 0, 3),
               EFCreateError);
  EXPECT_FALSE(std::filesystem::exists(fFolder / "new.qcow2"));
}

// Damage done to a copy of an image, in its own folder; what the one error must say.
struct TDamage {
  const char* Name;
  const char* Kind;
  std::function<void(const std::string& Folder, const std::string& Image)> Do;
  std::vector<std::string> Says;
};

void Cut(const std::string& File, long long Bytes) {
  ASSERT_EQ(0, truncate(File.c_str(), Bytes)) << File;
}

void Overwrite(const std::string& File, long long At, const std::string& With) {
  const int fd = open(File.c_str(), O_WRONLY);
  ASSERT_LE(0, fd);
  ASSERT_EQ(static_cast<ssize_t>(With.size()), pwrite(fd, With.data(), With.size(), At));
  close(fd);
}

// Runs Command; a failure whose output says Transient (a fault of the tool's own, not of the
// image) is tried again, a few times.
void Shell(const std::string& Command, const std::string& Transient = "") {
  testing::TToolRun run;
  for (int attempt = 0; attempt < 5; ++attempt) {
    run = testing::Run_Tool(Command);
    if (run.ExitCode == 0 || Transient.empty() || run.Output.find(Transient) == std::string::npos)
      break;
  }
  ASSERT_EQ(0, run.ExitCode) << Command << ": " << run.Output;
}

// Replaces the image by one of the raw disk encrypted with the key "pw" in that format.
// qemu-img sizes a LUKS key's derivation by the processor time a trial run takes, and on a busy
// machine that clock can show no time passing: it then gives up ("Unable to get accurate CPU
// usage"), which says nothing of the image, so the conversion is tried again.
std::function<void(const std::string&, const std::string&)> Encrypted(const std::string& Format) {
  return [Format](const std::string& F, const std::string& I) {
    Shell("qemu-img convert -q -f raw -O qcow2 --object secret,id=k,data=pw -o encrypt.format=" +
              Format + ",encrypt.key-secret=k '" + F + "/../disk.raw' '" + I + ".new' && mv '" + I +
              ".new' '" + I + "'",
          "Unable to get accurate CPU usage");
  };
}

TEST_F(LibraryImageDrive, DamagedAndUnsupportedImagesGiveOneClearErrorNamingTheFile) {
  const TDamage damages[] = {
      {"e01_missing_segment",
       "e01",
       [](const std::string& F, const std::string&) { std::remove((F + "/evidence.E02").c_str()); },
       {"incomplete", "evidence.E01'"}},
      {"e01_truncated_last_segment",
       "e01",
       [](const std::string& F, const std::string&) {
         std::string last;
         for (const auto& e : std::filesystem::directory_iterator(F))
           last = std::max(last, e.path().string());
         Cut(last, std::filesystem::file_size(last) / 2);
       },
       {"incomplete"}},
      {"e01_corrupt_header",
       "e01",
       [](const std::string&, const std::string& I) { Overwrite(I, 13, std::string(64, 'X')); },
       {"damaged", "libewf"}},
      {"qcow2_truncated",
       "qcow2",
       [](const std::string&, const std::string& I) { Cut(I, 3000); },
       {"damaged", "libqcow"}},
      {"qcow2_encrypted_aes", "qcow2", Encrypted("aes"), {"encrypted (AES-128-CBC)"}},
      {"qcow2_encrypted_luks",
       "qcow2",
       Encrypted("luks,encrypt.iter-time=10"),
       {"encrypted (LUKS)"}},
      {"qcow2_overlay_without_base",
       "qcow2",
       [](const std::string& F, const std::string& I) {
         Shell("mv '" + I + "' '" + F +
               "/base.qcow2' && qemu-img create -q -f qcow2 -b base.qcow2 "
               "-F qcow2 '" +
               I + "' && rm '" + F + "/base.qcow2'");
       },
       {"differencing image", "'base.qcow2' was not found"}},
      {"qcow2_overlay_of_raw_base",
       "qcow2",
       [](const std::string& F, const std::string& I) {
         Shell("cp '" + F + "/../disk.raw' '" + F + "/base.raw' && rm '" + I +
               "' && qemu-img create -q -f qcow2 -b base.raw -F raw '" + I + "'");
       },
       {"not a QCOW image", "base.raw"}},
      {"qcow2_overlay_of_itself",
       "qcow2",
       [](const std::string&, const std::string& I) {
         Shell("qemu-img rebase -q -u -f qcow2 -b disk.qcow2 -F qcow2 '" + I + "'");
       },
       {"returns to"}},
      {"qcow2_beyond_any_disk",
       "qcow2",
       // The virtual size field (big-endian, offset 24) set to 2^62.
       [](const std::string&, const std::string& I) {
         Overwrite(I, 24, std::string("\x40\0\0\0\0\0\0\0", 8));
       },
       {"disk.qcow2"}},
      {"vhdx_truncated",
       "vhdx",
       [](const std::string&, const std::string& I) { Cut(I, 3000); },
       {"damaged", "libvhdi"}},
      {"vhd_corrupt_footer",
       "vhd_fixed",
       [](const std::string&, const std::string& I) {
         Overwrite(I, static_cast<long long>(std::filesystem::file_size(I)) - 512,
                   std::string(512, '\0'));
       },
       {"fixed.vhd"}},
      {"vmdk_missing_extent",
       "vmdk_flat",
       [](const std::string& F, const std::string&) {
         std::remove((F + "/flat-flat.vmdk").c_str());
       },
       {"extent file", "flat-flat.vmdk' is missing"}},
      {"vmdk_extent_is_a_fifo",
       "vmdk_flat",
       [](const std::string& F, const std::string&) {
         std::remove((F + "/flat-flat.vmdk").c_str());
         ASSERT_EQ(0, mkfifo((F + "/flat-flat.vmdk").c_str(), 0600));
       },
       {"not a regular file"}},
      {"vmdk_child_without_parent",
       "vmdk_child",
       [](const std::string&, const std::string& I) { std::remove((I + ".base.vmdk").c_str()); },
       {"differencing image", "child.vmdk.base.vmdk' was not found"}},
      {"vmdk_truncated_sparse",
       "vmdk_sparse",
       [](const std::string&, const std::string& I) { Cut(I, 70000); },
       {"first sector cannot be read", "libvmdk"}},
  };
  for (const TDamage& d : damages) {
    SCOPED_TRACE(d.Name);
    const std::string path = Make(d.Kind, d.Name);
    if (path.empty()) continue;
    d.Do(Folder_Of(path), path);
    TScriptedInteraction ui;
    ui.Answer(mrOk);
    TImgFileDrive drive(path);
    EXPECT_FALSE(drive.Is_Open());
    EXPECT_EQ(0, drive.Total_Sectors());
    ASSERT_EQ(1u, ui.Messages.size());
    const std::string& msg = ui.Messages[0].Msg;
    EXPECT_TRUE(msg.starts_with("Cannot open file " + path + ". ")) << msg;
    EXPECT_TRUE(msg.ends_with(" (XR#444)")) << msg;
    for (const std::string& part : d.Says) EXPECT_NE(std::string::npos, msg.find(part)) << msg;
  }
}

TEST_F(LibraryImageDrive, AnE01ChunkThatFailsItsChecksumIsUnreadableNotServed) {
  // Uncompressed chunks keep the disk's bytes as they are: find a random sector in a segment
  // file and spoil one byte of it.
  const std::string folder = fFolder / "plain";
  std::filesystem::create_directories(folder);
  testing::TLibraryImageKind plain = testing::Library_Image_Kind("e01");
  plain.Command = "ewfacquire -u -q -t OUT -f encase6 -c none -S 1MiB RAW";
  std::string error;
  const std::string path = testing::Make_Library_Image(plain, fRaw, folder, error);
  ASSERT_NE("", path) << error;
  const int64_t sector = kDiskBytes / 512 * 3 / 4;
  const Bytes wanted(fRawBytes.begin() + sector * 512, fRawBytes.begin() + sector * 512 + 512);
  std::string spoiled;
  long long at = -1;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const Bytes file = Read_File(e.path());
    const auto hit = std::search(file.begin(), file.end(), wanted.begin(), wanted.end());
    if (hit != file.end()) {
      spoiled = e.path();
      at = hit - file.begin();
    }
  }
  ASSERT_LE(0, at) << "the sector's bytes were not found in any segment file";
  Overwrite(spoiled, at + 100, std::string(1, static_cast<char>(wanted[100] ^ 0xFF)));

  TImgFileDrive drive(path);
  ASSERT_TRUE(drive.Is_Open());
  Bytes buf(512);
  uint16_t code = 0;
  EXPECT_FALSE(drive.Read(sector, 1, buf.data(), code));
  EXPECT_NE(0, code);
  // Sectors outside the spoiled chunk read as before; the chunk stays unreadable when read
  // again, also from inside a longer run.
  ASSERT_TRUE(drive.Read(0, 1, buf.data(), code));
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), fRawBytes.begin()));
  EXPECT_FALSE(drive.Read(sector - 200, 256, std::vector<uint8_t>(256 * 512).data(), code));
  EXPECT_FALSE(drive.Read(sector, 1, buf.data(), code));
}

}  // namespace
}  // namespace quarvel
