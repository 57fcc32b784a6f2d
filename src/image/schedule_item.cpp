/*
 * Builds schedule items and reads through them. CCreate_Drive places a resolved descriptor at
 * BaseSec. CCreate_Loop gathers the members and the first cycle of a <loop> node, derives a repeat
 * when none is given, applies an optional range and places the result. Every item maps a virtual
 * sector to its source by the offset DriveFromSec - FromSec. _Read then passes the work to a drive
 * range, a loop or a filler, and zero-fills when none applies.
 */
#include "image/schedule_item.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "drive/drive_types.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/notify.h"
#include "foundation/text_parse.h"
#include "image/scheduled_drive.h"

namespace quarvel {

namespace {

// At most this many stripe rows per cycle once repeats are expanded: a document cannot make
// the loop allocate without bound.
constexpr int64_t kMaxStripes = 1 << 16;
// Loops of more members than this are no RAID set anyone builds.
constexpr size_t kMaxMembers = 1024;
// 2^24 sectors (8 GiB) per block.
constexpr int64_t kMaxBlockSize = int64_t(1) << 24;

// A decimal attribute; absent gives Default, anything else but a number raises naming it.
int64_t Attribute_Int64(const pugi::xml_node& node, const char* name, int64_t Default) {
  // Accepts an optional sign followed by digits, after trimming. "+12" gives 12, while "1e3" or an
  // empty value raises. Out-of-range numbers are caught through ERANGE.
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return Default;
  const std::string text = Trim_White_Space(a.value());
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  bool ok = i < text.size();
  for (size_t k = i; k < text.size(); ++k) ok = ok && text[k] >= '0' && text[k] <= '9';
  errno = 0;
  long long v = ok ? std::strtoll(text.c_str(), nullptr, 10) : 0;
  if (!ok || errno == ERANGE)
    Raise_Notify(std::string("<") + node.name() + " " + name + "=\"" + a.value() +
                 "\">: not a 64-bit number");
  return v;
}

}  // namespace

TScheduleItem::TScheduleItem(int64_t AFromSec, int64_t AToSec, int64_t ADriveFromSec,
                             int64_t ADriveToSec, TLowLevelDrive* ALLDrive)
    : FromSec(AFromSec),
      ToSec(AToSec),
      DriveFromSec(ADriveFromSec),
      DriveToSec(ADriveToSec),
      LLDrive(ALLDrive) {}

std::unique_ptr<TScheduleItem> TScheduleItem::CCreate_Drive(TScheduledDrive& VimDrive,
                                                            int64_t BaseSec,
                                                            const std::string& Desc) {
  const TResolvedDescriptor d = VimDrive.Resolve_Descriptor(Desc);
  // An empty descriptor range only warns, and the caller gets nullptr instead of an item.
  if (d.ToSec < d.FromSec) {
    Show_Message(Format("No sectors to read. Omitting drive '%s'.", {Desc}) + " (XR#984)",
                 TMsgDlgType::mtWarning, mbOK);
    return nullptr;
  }
  // The end is BaseSec plus the range length minus 1: BaseSec 1000 with range 0..99 ends at 1099.
  int64_t to = 0;
  // The drive's sector count (last + 1) must fit as well.
  if (__builtin_add_overflow(BaseSec, d.ToSec - d.FromSec, &to) || to == INT64_MAX)
    Raise_Notify("<drive>" + Desc + "</drive> placed at sector " + std::to_string(BaseSec) +
                 " ends beyond 2^63 sectors");
  auto item = std::make_unique<TScheduleItem>(BaseSec, to, d.FromSec, d.ToSec, d.Drive);
  // A filler descriptor keeps its tag and builds its filler here, so a bad tag raises while the
  // image opens.
  if (d.Filler) {
    item->NullTag = d.Tag;
    item->Filler = std::make_unique<TScheduleFiller>(d.Tag);
  }
  return item;
}

std::unique_ptr<TScheduleItem> TScheduleItem::CCreate_Loop(TScheduledDrive& VimDrive,
                                                           int64_t BaseSec,
                                                           const pugi::xml_node& Node) {
  auto loop = std::make_unique<TScheduleLoop>();
  // An absent repeat is 0, which lets the repeat be derived from the member lengths further down.
  loop->LoopRepeat = Attribute_Int64(Node, "repeat", 0);
  if (loop->LoopRepeat < 0)
    Raise_Notify("<loop repeat=\"" + std::to_string(loop->LoopRepeat) +
                 "\">: a repeat cannot be negative");
  // The shortest length among real drive members; it stays INT64_MAX when every member is a
  // filler.
  int64_t smallest = INT64_MAX;
  bool cycle_seen = false;
  for (const pugi::xml_node& child : Node.children()) {
    const std::string name = child.name();
    if (name == "drive") {
      // The member limit is checked before each push, so at most kMaxMembers members are stored.
      if (loop->Drives.size() >= kMaxMembers)
        Raise_Notify("<loop>: more than " + std::to_string(kMaxMembers) + " members");
      const TResolvedDescriptor d =
          VimDrive.Resolve_Descriptor(Trim_White_Space(child.child_value()));
      loop->Drives.push_back({d.Drive, d.FromSec, d.ToSec, d.Tag});
      // A dropped member (a filler) has no length of its own; it must not make the loop empty.
      if (d.Drive) smallest = std::min(smallest, d.ToSec - d.FromSec + 1);
    } else if (name == "cycle" && !cycle_seen) {
      // One cycle per loop; the first is the one.
      cycle_seen = true;
      // The block size must fit in int32_t and stays within 1..2^24 sectors.
      const int64_t block = Attribute_Int64(child, "blocksize", 1);
      if (block < 1 || block > kMaxBlockSize)
        Raise_Notify("<cycle blocksize=\"" + std::to_string(block) +
                     "\">: the block size must be 1 to " + std::to_string(kMaxBlockSize) +
                     " sectors");
      loop->BlockSize = static_cast<int32_t>(block);
      for (const pugi::xml_node& stripe : child.children("stripe")) {
        const int64_t repeat = Attribute_Int64(stripe, "repeat", 1);
        // The check is written as a subtraction so a huge repeat cannot overflow the sum. A repeat
        // of 0 or less adds no rows. With 65000 rows already stored, a repeat of 600 raises.
        if (repeat > kMaxStripes - static_cast<int64_t>(loop->Stripes.size()))
          Raise_Notify("<stripe repeat=\"" + std::to_string(repeat) + "\">" + stripe.child_value() +
                       "</stripe>: more than " + std::to_string(kMaxStripes) +
                       " stripe rows in one cycle");
        for (int64_t r = 0; r < repeat; ++r) loop->Stripes.push_back(stripe.child_value());
      }
    }
  }
  // Any exception from Compile is raised again as a notification with a "<loop>: " prefix.
  try {
    // The repeat is needed before the geometry can be checked; a first pass gives the cycle.
    const int64_t keep = loop->LoopRepeat;
    loop->LoopRepeat = 0;
    loop->Compile();
    loop->LoopRepeat = keep;
    // The derived repeat is the smallest member length divided by the sectors per cycle, rounded
    // up. For 1000 sectors with 4 rows of 64-sector blocks (256 sectors per cycle), that gives 4.
    if (loop->LoopRepeat == 0 && smallest != INT64_MAX && smallest > 0 && !loop->Stripes.empty()) {
      const int64_t per_cycle = static_cast<int64_t>(loop->Stripes.size()) * loop->BlockSize;
      loop->LoopRepeat = smallest / per_cycle + (smallest % per_cycle ? 1 : 0);
    }
    loop->Compile();
  } catch (const std::exception& e) {
    Raise_Notify(std::string("<loop>: ") + e.what());
  }
  const std::string text = Trim_White_Space(Node.child_value());
  int64_t from = 0;
  // The default range is the whole loop; a range attribute may narrow it through Apply_Range.
  int64_t to = loop->Total_Sectors() - 1;
  if (const pugi::xml_attribute range = Node.attribute("range"))
    Apply_Range(range.value(), from, to, "<loop range=\"" + std::string(range.value()) + "\">");
  if (to < from) {
    Show_Message(Format("No sectors to read. Omitting loop '%s'.", {text}) + " (XR#1052)",
                 TMsgDlgType::mtWarning, mbOK);
    return nullptr;
  }
  int64_t end = 0;
  // The same overflow guard as for a drive item, with the end kept below INT64_MAX.
  if (__builtin_add_overflow(BaseSec, to - from, &end) || end == INT64_MAX)
    Raise_Notify("<loop> placed at sector " + std::to_string(BaseSec) +
                 " ends beyond 2^63 sectors");
  // DriveFromSec and DriveToSec hold the chosen range within the loop, and there is no source
  // drive.
  auto item = std::make_unique<TScheduleItem>(BaseSec, end, from, to, nullptr);
  item->SchLoop = std::move(loop);
  return item;
}

bool TScheduleItem::Source_Satisfies(int64_t LBA) const {
  // Maps the virtual sector to its source sector; without a drive the answer is always false.
  const int64_t s = LBA - FromSec + DriveFromSec;
  return LLDrive && s >= 0 && s < LLDrive->Total_Sectors();
}

bool TScheduleItem::_Read(int64_t LBA, int32_t Cnt, uint8_t* Buf, uint16_t& ErrCode) {
  ErrCode = 0;
  const int64_t source = LBA - FromSec + DriveFromSec;
  if (LLDrive) {
    // When both ends fall on the drive, the whole run is read in one call.
    if (Source_Satisfies(LBA) && Source_Satisfies(LBA + Cnt - 1))
      return Read_Source(*LLDrive, source, Cnt, Buf, ErrCode);
    // Partly beyond the drive's end (it shrank, or the range said more than it has): what
    // exists is read, the rest is zeros.
    for (int32_t i = 0; i < Cnt; ++i) {
      uint8_t* sector = Buf + static_cast<size_t>(i) * kDriveSectorSize;
      if (Source_Satisfies(LBA + i)) {
        // A read failure stops the loop with ErrCode as set by the drive, and the rest of Buf is
        // left unfilled.
        if (!LLDrive->Read_Buffered(source + i, 1, sector, ErrCode)) return false;
      } else {
        std::memset(sector, 0, kDriveSectorSize);
      }
    }
    return true;
  }
  // A loop receives the sector relative to its own range, not the virtual LBA.
  if (SchLoop) return SchLoop->_Read(source, Cnt, Buf, ErrCode);
  if (Filler) {
    // A filler receives the virtual LBA, so pattern sectors name their place in the image.
    Filler->Fill(LBA, Cnt, Buf);
  } else {
    // An item with no drive, loop or filler reads as zeros.
    std::memset(Buf, 0, static_cast<size_t>(Cnt) * kDriveSectorSize);
  }
  return true;
}

TLowLevelDrive* TScheduleItem::Last_Drive() const {
  return SchLoop ? SchLoop->LastDrive() : LLDrive;
}

std::string TScheduleItem::Info() const {
  std::string source;
  if (LLDrive)
    source = LLDrive->Info_Drive_Letter_Virtual();
  else if (SchLoop)
    source = "LOOP" + SchLoop->Info();
  else
    source = "NULL:";
  // The five numbers are the virtual range, the source range and the sector count.
  return Format("%.0n-%.0n read from %s%.0n-%.0n (%.0n sectors)",
                {static_cast<long long>(FromSec), static_cast<long long>(ToSec), source,
                 static_cast<long long>(DriveFromSec), static_cast<long long>(DriveToSec),
                 static_cast<long long>(ToSec - FromSec + 1)});
}

}  // namespace quarvel
