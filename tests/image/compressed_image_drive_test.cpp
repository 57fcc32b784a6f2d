// Compressed images shown as drives: every format reads back what was written, reports itself
// in the detail rows, and no damaged or hostile file crashes, allocates without bound or is
// changed by being looked at.
#include <gtest/gtest.h>
#include <lz4.h>
#include <zlib.h>

#include <cstring>
#include <functional>

#include "fixtures/compressed_images.h"
#include "fixtures/detail_rows.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "foundation/exceptions.h"
#include "image/big_file_stream.h"
#include "image/image_settings.h"
#include "image/image_stream_factory.h"
#include "image/img_file_drive.h"
#include "image/lz4_stream.h"
#include "foundation/run_length_code.h"
#include "image/squeezed_stream.h"

namespace quarvel {
namespace {

using testing::Chunk_Mix;
using testing::Folder_State;
using testing::Read_File;
using testing::TChunkKind;
using testing::TScriptedInteraction;
using testing::TTempFolder;
using testing::Write_File;
using testing::Write_Image;

using Bytes = std::vector<uint8_t>;

using testing::Value_Of;

// Reads every sector in runs of at most 64 into one buffer of Total_Sectors × 512 bytes, with the
// last run cut to what remains; 200 sectors give runs at 0, 64 and 128 of 64 sectors and one at
// 192 of 8. A failed run is reported with its start sector and code, but the loop goes on, so the
// caller's byte comparison still runs over the whole image.
Bytes Read_Drive(TLowLevelDrive& drive) {
  Bytes all(static_cast<size_t>(drive.Total_Sectors()) * 512);
  uint16_t code = 0;
  for (int64_t s = 0; s < drive.Total_Sectors(); s += 64) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(64, drive.Total_Sectors() - s));
    EXPECT_TRUE(drive.Read(s, n, all.data() + s * 512, code)) << "sector " << s << " code " << code;
  }
  return all;
}

// Six chunks that begin and end with zeros, so sparse chunks sit at both ends of the image; the
// chunk counts checked in DetailRowsDescribeTheFormat depend on this order.
const std::vector<TChunkKind> kMix = {TChunkKind::Zero,
                                      TChunkKind::Random,
                                      TChunkKind::Text,
                                      TChunkKind::Runs,
                                      TChunkKind::AllValuesWithRuns,
                                      TChunkKind::Zero};

// Each case writes the mix through Write_Image with its own segment size, engine and write piece,
// then opens it as a drive and checks three things against the source bytes: the sector count,
// every sector, and a Read_Fast window.
TEST(CompressedImageDrive, EveryFormatReadsBackByteForByte) {
  struct TCase {
    const char* what;
    const char* name;
    uint8_t engine;
    int64_t segment;
    std::vector<TChunkKind> kinds;
    int32_t piece;
    // Only a lower bound is checked, because the folder may hold more files than the minimum.
    int files;  // segment or fragment files written, at least
    // Each question is answered with Cancel, and the count must match exactly, so a case that asks
    // more or fewer questions fails.
    int asked;  // fragment questions while opening (answered Cancel)
  };
  // The pieces 777, 5000, 7000 and 32768 make writes that cut chunks and segments at uneven places
  // or match one 32768-byte chunk exactly; segment 16384 forces an IMC into three fragments, and
  // 40000 makes IMZ writes cross segment ends.
  const TCase cases[] = {
      {"IMC engine 0", "e0.imc", 0, kSingleFileSegmentSize, kMix, 5000, 1, 0},
      {"IMC engine 1", "e1.IMC", 1, kSingleFileSegmentSize, kMix, 5000, 1, 0},
      {"IMC engine 2", "e2.Imc", 2, kSingleFileSegmentSize, kMix, 32768, 1, 0},
      {"IMC engine 3", "e3.imc", 3, kSingleFileSegmentSize, kMix, 777, 1, 0},
      {"IMC split into fragments", "split.imc", 3, 16384, kMix, 5000, 3, 0},
      {"IMZ one file", "one.imz", 0, 1 << 20, kMix, 5000, 1, 0},
      {"IMZ writes crossing segment ends", "chain.IMZ", 0, 40000, kMix, 7000, 5, 0},
      {"IMZ last segment exactly full", "full.imz", 0, 65536, kMix, 32768, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const std::string path = folder / c.name;
    const Bytes bytes = Chunk_Mix(c.kinds, 3);
    Write_Image(path, bytes, c.segment, c.engine, c.piece);
    EXPECT_LE(static_cast<size_t>(c.files), Folder_State(folder.Path()).size());

    // Fragments are looked up with the size they were written with, and single-file images use the
    // default. The size is put back right after the constructor, so the drive must take it while
    // opening, and later cases and tests see the default again.
    Set_Image_Fragment_Size(c.segment == kSingleFileSegmentSize ? kDefaultFragmentSize : c.segment);
    TScriptedInteraction ui;
    // One Cancel is queued for each expected fragment question; the dialog count is then checked
    // against the same number.
    for (int i = 0; i < c.asked; ++i) ui.Answer_File(std::nullopt);
    TImgFileDrive drive(path);
    Set_Image_Fragment_Size(kDefaultFragmentSize);
    ASSERT_TRUE(drive.Is_Open());
    EXPECT_EQ(static_cast<size_t>(c.asked), ui.FileDialogs.size());
    EXPECT_EQ(static_cast<int64_t>(bytes.size() / 512), drive.Total_Sectors());
    EXPECT_TRUE(Read_Drive(drive) == bytes);
    // Read_Fast's window over the same bytes, from the middle.
    const uint8_t* window = nullptr;
    uint16_t code = 0;
    // The window must start at sector 100 of the source; only its first 512 bytes are compared.
    ASSERT_TRUE(drive.Read_Fast(64, 100, false, window, code));
    EXPECT_EQ(0, std::memcmp(window, bytes.data() + 100 * 512, 512));
  }
}

// The same bytes are written twice: as a single-file IMC with engine 2, and as an IMZ cut into
// 65536-byte segments. The two drives must describe themselves differently in their detail rows
// and inherent extensions.
TEST(CompressedImageDrive, DetailRowsDescribeTheFormat) {
  TTempFolder folder;
  const Bytes bytes = Chunk_Mix(kMix);
  Write_Image(folder / "d.imc", bytes, kSingleFileSegmentSize, 2);
  // kMix fills exactly three 65536-byte segments, which is why opening asks one question below and
  // SegmentCount reads 3.
  Write_Image(folder / "d.imz", bytes, 65536, 0);
  {
    TImgFileDrive drive(folder / "d.imc");
    TDetailTable rows;
    drive.Info_Details_QVX_Table(rows);
    EXPECT_EQ("True", Value_Of(rows, "Compressed:"));
    EXPECT_EQ("2", Value_Of(rows, "Compression engine:"));
    // Chunks 0 and 5 are zeros, chunk 1 noise; the other three compress.
    EXPECT_EQ("6 chunks, 2 sparse, 3 compressed", Value_Of(rows, "Compression details:"));
    EXPECT_EQ("read-only", Value_Of(rows, "Open mode:"));
    EXPECT_EQ("IMC", drive.Inherent_Extension());
  }
  {
    TScriptedInteraction ui;
    ui.Answer_File(std::nullopt);  // the last segment is full: where is the next one?
    TImgFileDrive drive(folder / "d.imz");
    TDetailTable rows;
    drive.Info_Details_QVX_Table(rows);
    // The IMZ drive reports False here even though its segments are LZ4 blocks; its format shows
    // in the LZ4Info and segment rows instead.
    EXPECT_EQ("False", Value_Of(rows, "Compressed:"));
    EXPECT_EQ(folder / "d.imz", Value_Of(rows, "LZ4Info:"));
    EXPECT_EQ("3", Value_Of(rows, "SegmentCount:"));
    // The size is shown with a thousands separator.
    EXPECT_EQ("65,536", Value_Of(rows, "SegmentSize:"));
    EXPECT_EQ("True", Value_Of(rows, "Multi:"));
    // The third segment is named .002 next to d.imz. It holds 65536 / 512 = 128 sectors, and as
    // the last row of the segment list it carries the closing tab marker.
    EXPECT_EQ(folder / "d.002" + ", 128 sectors</tab>", Value_Of(rows, "Segment 2:"));
    EXPECT_EQ("IMG", drive.Inherent_Extension());
  }
}

// ---- Hostile files -------------------------------------------------------------------------

Bytes Imz_File(int32_t L, const Bytes& block, const char* magic = "IMZ ") {
  // Layout: the four magic bytes, then the segment size L as 32 bits with the low byte first, then
  // the block. L = 16384 gives 00 40 00 00, and a negative L is written as its two's-complement
  // bits.
  Bytes f(magic, magic + 4);
  for (int i = 0; i < 4; ++i)
    f.push_back(static_cast<uint8_t>(static_cast<uint32_t>(L) >> (8 * i)));
  f.insert(f.end(), block.begin(), block.end());
  return f;
}

Bytes Lz4_Block(const Bytes& data) {
  // The output is sized by LZ4_compressBound and then trimmed to the length the compressor
  // returns.
  Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
  out.resize(static_cast<size_t>(LZ4_compress_default(
      reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
      static_cast<int>(data.size()), static_cast<int>(out.size()))));
  return out;
}

Bytes Raw_Deflate(const Bytes& data) {
  // Windows bits of −15 give raw deflate with no zlib header or trailer. The single Z_FINISH call
  // needs the whole output to fit in input size + 1000 bytes, and the result is trimmed to
  // total_out.
  Bytes out(data.size() + 1000);
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Expects what throws to carry `text` in its message.
void Expect_Error(const std::function<void()>& what, const std::string& text) {
  try {
    what();
    // Reached only if nothing was thrown. Exceptions not derived from Exception are not caught
    // here and end the test with gtest's own failure.
    ADD_FAILURE() << "no error, expected: " << text;
  } catch (const Exception& e) {
    EXPECT_NE(std::string::npos, e.Message().find(text)) << e.Message();
  }
}

// A stream and a drive on a file whose first sector cannot be decoded: the stream says why,
// the drive's read fails like an unreadable sector.
void Expect_Unreadable(TStream64& s, const std::string& path, const std::string& error) {
  uint8_t buf[512];
  Expect_Error([&] { s.Read(buf, 512); }, error);
  // A separate drive on the same file must turn the same damage into a failed read with a nonzero
  // code, not into an exception.
  TImgFileDrive drive(path);
  uint16_t code = 0;
  EXPECT_FALSE(drive.Read(0, 1, buf, code));
  EXPECT_NE(0, code);
}

// Each hostile file is refused either by the TLZ4Stream constructor (at_open) or on the first read
// of sector 0. In both cases the folder must be left exactly as it was before.
TEST(CompressedImageDrive, HostileImzFilesAreRefusedWithAReason) {
  const Bytes text = Chunk_Mix({TChunkKind::Text});
  // The first 16384 bytes of a text chunk, which matches the 16384-byte segment size the
  // valid-looking headers claim.
  const Bytes half(text.begin(), text.begin() + 16384);
  const Bytes noise = Chunk_Mix({TChunkKind::Random});
  struct TCase {
    const char* what;
    Bytes first;
    Bytes second;  // image.001, none when empty
    std::string error;
    bool at_open;
  };
  const TCase cases[] = {
      {"shorter than a header",
       {'I', 'M', 'Z', ' ', 1},
       {},
       "contains no valid header. Size is less than 8.",
       true},
      {"magic IMZ without the space",
       Imz_File(16384, Lz4_Block(half), "IMZx"),
       {},
       "IMZ header error: FileRead failure",
       true},
      {"negative size", Imz_File(-5, Lz4_Block(half)), {}, "negative segment size", true},
      {"a 20-byte file claiming 2 GiB",
       Imz_File(0x7FFFFFFF, Bytes(12, 0x1F)),
       {},
       "cannot come from a block of 12 bytes",
       true},
      {"a block longer than its bytes could need",
       Imz_File(10, Bytes(100, 0)),
       {},
       "too long for 10 bytes",
       true},
      {"segment size 0", Imz_File(0, Bytes{0}), {}, "segment size 0", true},
      {"a later segment larger than the first", Imz_File(16384, Lz4_Block(half)),
       Imz_File(32768, Lz4_Block(text)), "exceeds 16384", true},
      {"a block of noise",
       Imz_File(16384, Bytes(200, 0xFF)),
       {},
       "IMZ Error: Decompressed size mismatches expected size",
       false},
      {"a block of fewer bytes than its header",
       Imz_File(16384, Lz4_Block(Bytes(noise.begin(), noise.begin() + 9000))),
       {},
       "IMZ Error: Decompressed size mismatches expected size",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const std::string path = folder / "bad.imz";
    Write_File(path, c.first);
    if (!c.second.empty()) Write_File(folder / "bad.001", c.second);
    // The folder state is taken only after this call, so the comparison at the end covers just
    // what opening and reading did.
    testing::Age_Files(folder.Path());
    const auto before = Folder_State(folder.Path());
    if (c.at_open) {
      // The stream is constructed inside the lambda, so the error must come from the constructor
      // alone.
      Expect_Error([&] { TLZ4Stream s(path, fmOpenRead, 0, 0); }, c.error);
    } else {
      TLZ4Stream s(path, fmOpenRead, 0, 0);
      Expect_Unreadable(s, path, c.error);
      // Known bad: the next read fails at once with the same reason.
      uint8_t buf[512];
      Expect_Error([&] { s.Read(buf, 512); }, c.error);
    }
    EXPECT_EQ(before, Folder_State(folder.Path()));
  }
}

// An IMC image of 64 text chunks (a tree of two levels, chunk 0's leaf at 512) written with
// the engine, as bytes, to be damaged.
Bytes Imc_Bytes(uint8_t engine, const TTempFolder& folder) {
  // A clean image is written into the shared work folder, read back and deleted, so each case
  // damages a fresh copy and the work folder holds no leftovers.
  const std::string path = folder / "source.imc";
  std::vector<TChunkKind> kinds(64, TChunkKind::Text);
  Write_Image(path, Chunk_Mix(kinds), kSingleFileSegmentSize, engine);
  Bytes f = Read_File(path);
  std::remove(path.c_str());
  return f;
}

void Put(Bytes& f, size_t at, uint64_t v, int bytes) {
  // Writes the low `bytes` bytes of v, low byte first; Put(f, 504, 0x1234, 8) stores 34 12 00 00
  // 00 00 00 00. at() throws std::out_of_range if a write would pass the file end.
  for (int i = 0; i < bytes; ++i)
    f.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// Entry i of the sector at `sector`: address, flags, length.
void Put_Entry(Bytes& f, size_t sector, int i, uint64_t address, uint8_t flags, uint16_t length) {
  // Entries start 8 bytes into the sector and take 8 bytes each: a 40-bit address, a flags byte
  // and a 16-bit length. Entry 0 of the leaf at 512 therefore starts at 520, and entry 3 at 544.
  const size_t at = sector + 8 + 8 * static_cast<size_t>(i);
  Put(f, at, address, 5);
  f.at(at + 5) = flags;
  Put(f, at + 6, length, 2);
}

// Appends stored data and points chunk 0's entry at it.
void Store_Chunk0(Bytes& f, const Bytes& data, uint8_t flags) {
  // The entry's address is the old file size, so the appended data starts exactly where the entry
  // points.
  Put_Entry(f, 512, 0, f.size(), flags, static_cast<uint16_t>(data.size()));
  f.insert(f.end(), data.begin(), data.end());
}

Bytes Rle(const Bytes& data) {
  // The output is sized by Run_Length_Bound and then trimmed to the length the encoder returns.
  Bytes out(static_cast<size_t>(Run_Length_Bound(static_cast<int32_t>(data.size()))));
  out.resize(static_cast<size_t>(
      Run_Length_Encode(data.data(), static_cast<int32_t>(data.size()), out.data())));
  return out;
}

// Each case damages one header field, the index tree or chunk 0's entry or data. Open-time damage
// must make both the stream constructor and the drive fail, the drive with a single message box;
// read-time damage must make sector 0 unreadable. Flags 1 and 0 mark compressed and raw chunks in
// these cases.
TEST(CompressedImageDrive, HostileImcFilesAreRefusedWithAReason) {
  TTempFolder work;
  const Bytes short_data = Chunk_Mix({TChunkKind::Text});
  const Bytes part(short_data.begin(), short_data.begin() + 1000);
  // Each case damages an image written with the engine.
  struct TCase {
    const char* what;
    uint8_t engine;
    std::function<void(Bytes&)> damage;
    std::string error;
    bool at_open;
  };
  // Takes the top index sector's address from the low three bytes of the field at 504; that is
  // enough for these small images, while Put writes the whole eight.
  const auto top_of = [](const Bytes& f) {
    return static_cast<size_t>(f[504] | f[505] << 8 | f[506] << 16);
  };
  // clang-format off
  const std::vector<TCase> cases = {
      {"shorter than root and leaf", 3, [](Bytes& f) { f.resize(600); }, "Not a compressed stream: ", true},
      {"unknown signature", 3, [](Bytes& f) { f[23] = '3'; }, "Not a compressed stream: ", true},
      {"engine 4", 3, [](Bytes& f) { f[40] = 4; }, "Invalid compression engine: 4", true},
      {"negative size", 3, [](Bytes& f) { Put(f, 27, ~0ull, 8); }, "Invalid image size", true},
      {"top sector past the end", 3, [](Bytes& f) { Put(f, 504, 1ull << 39, 8); }, "TIndexTree.Read_Index: fail (Address: 549755813888)", true},
      {"top sector at the root", 3, [](Bytes& f) { Put(f, 504, 0, 8); }, "TIndexTree.Read_Index: fail (Address: 0)", true},
      {"top sector half outside", 3, [](Bytes& f) { Put(f, 504, f.size() - 100, 8); }, "TIndexTree.Read_Index: fail", true},
      {"seven levels", 3, [&](Bytes& f) { f[top_of(f)] = 6; }, "top sector level 6 exceeds the maximum of 5", true},
      {"a child pointing back up the tree", 3, [&](Bytes& f) { Put_Entry(f, top_of(f), 0, top_of(f), 0, 512); }, "has level 1 where level 0 belongs", false},
      {"chunk data past the end", 3, [](Bytes& f) { Put_Entry(f, 512, 0, f.size() - 10, 1, 500); }, "Error reading from compressed stream", false},
      {"chunk data at the root", 3, [](Bytes& f) { Put_Entry(f, 512, 0, 8, 1, 500); }, "Error reading from compressed stream", false},
      {"40-bit address beyond any file", 3, [](Bytes& f) { Put_Entry(f, 512, 0, 0xFFFFFFFFF0, 1, 500); }, "Error reading from compressed stream", false},
      {"compressed chunk stored with 32768 bytes or more", 3, [](Bytes& f) { Store_Chunk0(f, Bytes(40000, 1), 1); }, "not less than a chunk", false},
      {"raw chunk of another length", 3, [](Bytes& f) { Put_Entry(f, 512, 0, 1024, 0, 1000); }, "Uncompressed length must be 32768 (XR#1061)", false},
      {"LZ4 noise", 3, [](Bytes& f) { Store_Chunk0(f, Bytes(300, 0xF0), 1); }, "(Stc64:1069)", false},
      {"deflate noise", 2, [](Bytes& f) { Store_Chunk0(f, Bytes(300, 0xFF), 1); }, "(Stc64:1069)", false},
      {"run-length noise", 1, [](Bytes& f) { Store_Chunk0(f, Bytes(300, 0xFF), 1); }, "(Stc64:1069)", false},
      {"deflate of more than a chunk", 0, [](Bytes& f) { Store_Chunk0(f, Raw_Deflate(Bytes(40000, 0)), 1); }, "(Stc64:1069)", false},
      {"LZ4 of less than a chunk", 3, [&](Bytes& f) { Store_Chunk0(f, Lz4_Block(part), 1); }, "Decompressed buffer length must be 32768: 1000 (XR#319)", false},
      {"deflate of less than a chunk", 2, [&](Bytes& f) { Store_Chunk0(f, Raw_Deflate(part), 1); }, "Decompressed buffer length must be 32768: 1000 (XR#319)", false},
      {"run-length code of less than a chunk", 1, [&](Bytes& f) { Store_Chunk0(f, Rle(part), 1); }, "Decompressed buffer length must be 32768: 1000 (XR#319)", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const std::string path = folder / "bad.imc";
    // Every case starts from an undamaged image made with its own engine; the damage happens in
    // memory before the file is written.
    Bytes f = Imc_Bytes(c.engine, work);
    c.damage(f);
    Write_File(path, f);
    testing::Age_Files(folder.Path());
    const auto before = Folder_State(folder.Path());
    if (c.at_open) {
      // Opening must throw with the same reason the drive then shows.
      Expect_Error([&] { TSqueezedStream s(path, fmOpenRead, kSingleFileSegmentSize, 0, 3); },
                   c.error);
      TScriptedInteraction ui;
      // Answers the one error box the failed open is expected to show.
      ui.Answer(mrOk);
      TImgFileDrive drive(path);
      EXPECT_FALSE(drive.Is_Open());
      ASSERT_EQ(1u, ui.Messages.size());
      EXPECT_NE(std::string::npos, ui.Messages[0].Msg.find(c.error)) << ui.Messages[0].Msg;
    } else {
      TSqueezedStream s(path, fmOpenRead, kSingleFileSegmentSize, 0, 3);
      Expect_Unreadable(s, path, c.error);
    }
    EXPECT_EQ(before, Folder_State(folder.Path()));
  }
}

// Opening and reading each kind of file as a drive, and trying a write and a flush on it, must
// leave the folder exactly as before. This holds for files that open and for files that are
// refused with an error box.
TEST(CompressedImageDrive, ViewingLeavesEveryFormatUntouched) {
  const Bytes bytes = Chunk_Mix(kMix);
  struct TCase {
    const char* name;
    int files_asked;  // fragment questions, answered Cancel
    bool refused;     // opening fails with an error box
  };
  // chain.imz uses 65536-byte segments, which kMix fills exactly, so one fragment question comes
  // up. short.imc and empty.imc are too short to be images and are refused.
  const TCase cases[] = {{"v.img", 0, false}, {"v.imz", 0, false},    {"chain.imz", 1, false},
                         {"v.imc", 0, false}, {"short.imc", 0, true}, {"empty.imc", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder folder;
    const std::string path = folder / c.name;
    const std::string n = c.name;
    if (n == "v.img")
      Write_File(path, bytes);
    else if (n == "short.imc")
      Write_File(path, Bytes(700, 0x41));  // would be made an empty image if opened for writing
    else if (n == "empty.imc")
      Write_File(path, {});
    else
      Write_Image(path, bytes, n == "chain.imz" ? 65536 : 1 << 20, 3);
    testing::Age_Files(folder.Path());
    const auto before = Folder_State(folder.Path());
    {
      TScriptedInteraction ui;
      for (int i = 0; i < c.files_asked; ++i) ui.Answer_File(std::nullopt);
      if (c.refused) ui.Answer(mrOk);
      TImgFileDrive drive(path);
      EXPECT_EQ(!c.refused, drive.Is_Open());
      uint16_t code = 0;
      uint8_t buf[512];
      // Every seventh sector is read and the results are ignored; only the effect on the files
      // matters here.
      for (int64_t s = 0; s < drive.Total_Sectors(); s += 7) drive.Read(s, 1, buf, code);
      if (drive.Is_Open()) {
        // The stream is read-only, _Write is refused, and Flush must not write anything back.
        EXPECT_TRUE(drive.Get_Stream()->ReadOnly());
        EXPECT_FALSE(drive._Write(0, 1, buf, code));
        drive.Flush();
      }
    }
    EXPECT_EQ(before, Folder_State(folder.Path()));
  }
}

}  // namespace
}  // namespace quarvel
