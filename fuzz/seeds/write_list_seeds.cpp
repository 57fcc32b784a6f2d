// Writes seed inputs for the list fuzzers with the program's own writers: the binary stream
// forms of TList2 and TList64 into OUTDIR/fuzz_list64_stream and their XML forms, in every
// encoding, into OUTDIR/fuzz_xml_lists. The seeds are then what the program itself produces,
// so the fuzzers start past the first field checks.
//
// Each --drive option adds a stream seed that describes a drive the way the list fuzzer reads
// one: a TList64 of sector numbers, then a TList2 holding those sectors of IMAGE (a disk or
// volume image written by the partitioning and formatting tools), 128 slots to a sector. The
// image's last sector ends the list, so the drive is as long as the image.
//   usage: write_list_seeds OUTDIR [--drive NAME IMAGE SECTOR,SECTOR,...]...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/binary_text.h"
#include "foundation/byte_stream.h"
#include "foundation/list2.h"
#include "foundation/list64.h"
#include "foundation/little_endian.h"

namespace {

using namespace quarvel;
namespace fs = std::filesystem;

void Put(const fs::path& file, const void* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::fprintf(stderr, "write_list_seeds: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

void Put(const fs::path& file, const std::string& text) {
  Put(file, text.data(), text.size());
}

void Put_Stream(const fs::path& file, std::initializer_list<const TList2*> lists) {
  TMemoryByteStream stream;
  for (const TList2* list : lists) list->SaveToStream(stream);
  Put(file, stream.Data().data(), stream.Data().size());
}

void Put_Stream(const fs::path& file, const TList2& list) {
  Put_Stream(file, {&list});
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "write_list_seeds: %s\n", message.c_str());
  std::exit(1);
}

// The drive seed NAME: the sectors of Image listed in Sectors ("0,2048,..."), as sector numbers
// in a TList64 and contents in a TList2.
void Put_Drive(const fs::path& dir, const std::string& name, const fs::path& image,
               const std::string& sectors) {
  std::ifstream in(image, std::ios::binary);
  std::error_code error;
  const auto bytes = fs::file_size(image, error);
  if (!in || error || bytes < 512) Fail("cannot read the image " + image.string());
  const int64_t last = static_cast<int64_t>(bytes / 512) - 1;
  TList64 numbers{"sectors"};
  TList2 contents;
  std::istringstream list(sectors);
  for (std::string item; std::getline(list, item, ',');) {
    const int64_t sector = std::stoll(item);
    if (sector < 0 || sector > last) Fail("sector " + item + " is not in " + image.string());
    char sector_bytes[512];
    in.seekg(sector * 512);
    in.read(sector_bytes, sizeof sector_bytes);
    if (!in) Fail("cannot read sector " + item + " of " + image.string());
    numbers.Add(sector);
    for (size_t k = 0; k < sizeof sector_bytes; k += 4)
      contents.Add(Le32(reinterpret_cast<const uint8_t*>(sector_bytes + k)));
  }
  if (numbers.Count() == 0 || numbers.LastItem() != last) numbers.Add(last);
  Put_Stream(dir / name, {&numbers, &contents});
}

// The lists the seeds show: empty, small, with values that need the side array, with bits.
struct TLists {
  TList2 Empty2;
  TList2 Small2;
  TList2 Bits2;
  TList64 Empty64;
  TList64 Small64{"small"};
  TList64 Wide64{"wide values"};
  TList64 Sorted64{"sorted"};
  // Sector numbers as a drive's lists hold them: many, ascending with gaps, some repeated,
  // a few beyond 32 bits.
  TList64 Sectors64{"sectors"};
  TList2 Bits2Long;
  // The partition starts of the list fuzzer's drive (FAT volumes at 63, 4300 and 7500), with a
  // sector that holds no boot sector and one beyond the drive, as a partition table may give.
  TList64 Starts64{"partition starts"};
};

void Fill(TLists& l) {
  for (uint32_t v : {1u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu, 42u}) l.Small2.Add(v);
  l.Bits2.PutBitCount(70);
  for (int i = 0; i < 70; i += 3) l.Bits2.PutBit(i, true);
  for (int64_t v : {int64_t{3}, int64_t{-1}, int64_t{100}}) l.Small64.Add(v);
  for (int64_t v : {int64_t{1} << 40, -(int64_t{1} << 50), INT64_MAX, INT64_MIN, int64_t{5}})
    l.Wide64.Add(v);
  for (int64_t v : {int64_t{9}, int64_t{1} << 33, int64_t{2}, int64_t{9}, int64_t{-7}})
    l.Sorted64.Add(v);
  l.Sorted64.Sort_By_Int64_and_Remove_Duplicates();
  for (int64_t k = 0; k < 120; ++k)
    l.Sectors64.Add(k * k * 977 + (k % 7 == 0 ? int64_t{1} << 36 : 0));
  for (int64_t k = 0; k < 10; ++k) l.Sectors64.Add(k * 977);
  for (int64_t v : {int64_t{63}, int64_t{4300}, int64_t{100}, int64_t{7500}, int64_t{9000}})
    l.Starts64.Add(v);
  l.Bits2Long.PutBitCount(1000);
  for (int i = 0; i < 1000; i += 7) l.Bits2Long.PutBit(i, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 4 != 0) {
    std::fprintf(stderr,
                 "usage: write_list_seeds OUTDIR [--drive NAME IMAGE SECTOR,SECTOR,...]...\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path streams = out / "fuzz_list64_stream";
  const fs::path xml = out / "fuzz_xml_lists";
  fs::create_directories(streams);
  fs::create_directories(xml);

  TLists l;
  Fill(l);
  Put_Stream(streams / "list2-empty", l.Empty2);
  Put_Stream(streams / "list2-small", l.Small2);
  Put_Stream(streams / "list2-bits", l.Bits2);
  Put_Stream(streams / "list64-empty", l.Empty64);
  Put_Stream(streams / "list64-small", l.Small64);
  Put_Stream(streams / "list64-wide", l.Wide64);
  Put_Stream(streams / "list64-sorted", l.Sorted64);
  Put_Stream(streams / "list64-sectors", l.Sectors64);
  Put_Stream(streams / "list2-bits-long", l.Bits2Long);
  Put_Stream(streams / "list64-partition-starts", l.Starts64);
  // Several lists saved one after the other into one file, TList64 and TList2 in turn.
  Put_Stream(streams / "lists-chain", {&l.Wide64, &l.Small2, &l.Sorted64, &l.Bits2, &l.Small64});
  Put_Stream(streams / "lists-chain-sectors",
             {&l.Sectors64, &l.Bits2Long, &l.Starts64, &l.Empty2, &l.Wide64, &l.Small2});

  int n = 0;
  for (const char* encoding : {"STRING", "HEX", "BASE64", "CBASE64", "AUTO"}) {
    for (const char* delim : {",", ";"}) {
      const std::string tag = std::string(encoding) + (delim[0] == ',' ? "-comma" : "-semicolon");
      Put(xml / ("list2-small-" + tag + ".xml"), l.Small2.ToXml(encoding, delim));
      Put(xml / ("list64-wide-" + tag + ".xml"), l.Wide64.ToXml(encoding, delim));
      ++n;
    }
    Put(xml / (std::string("list2-bits-") + encoding + ".xml"), l.Bits2.ToXml(encoding, ","));
    Put(xml / (std::string("list64-sorted-") + encoding + ".xml"), l.Sorted64.ToXml(encoding, ";"));
  }
  Put(xml / "list64-empty.xml", l.Empty64.ToXml("STRING", ","));
  Put(xml / "list2-nil.xml", TList2::ToXml(nullptr, "STRING", ","));
  // A state document holding a list and an int64 array beside it, as the pull reader sees one.
  const int64_t arr[] = {1, -2, INT64_MAX};
  Put(xml / "state-document.xml",
      "<?xml version=\"1.0\"?>\n<state>\n<arr64><length>3</length><items encoding=\"BASE64\">" +
          Binary_To_Text("BASE64", arr, sizeof arr) + "</items></arr64>\n" +
          l.Small64.ToXml("CBASE64", ",") + "\n</state>\n");
  Put(xml / "state-text-array.xml",
      "<state><arr64><length>2</length><items encoding=\"STRING\" delim=\",\">-5,77</items>"
      "</arr64><items>x</items></state>");
  int drives = 0;
  for (int a = 2; a + 3 < argc; a += 4) {
    if (std::string(argv[a]) != "--drive") Fail(std::string("unknown option ") + argv[a]);
    Put_Drive(streams, argv[a + 1], argv[a + 2], argv[a + 3]);
    ++drives;
  }
  std::printf("write_list_seeds: %d stream and %d XML seeds\n", 12 + drives, 2 * n + 14);
  return 0;
}
