/*
 * Turns a virtual-image XML document into a TScheduleList of member ranges and loops, and serves
 * reads and error queries through that list. Open reads the file or the given content, and Build
 * walks the root's children in document order, resolving drive descriptors through
 * Resolve_Descriptor and Apply_Range. A thread-local stack of the real paths being opened lets a
 * nested virtual image detect self-inclusion, and an open that failed stays failed. _Read, the
 * error handler and the error texts follow Schedule.LastLLDrive when it is set, so a member drive
 * describes its own errors.
 */
#include "image/scheduled_drive.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "drive/drive_list.h"
#include "foundation/error_codes.h"
#include "foundation/error_handler.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/info_markup.h"
#include "foundation/messages.h"
#include "foundation/notify.h"
#include "foundation/text_parse.h"

namespace quarvel {

namespace {

// The constructor sets No to this value when there is a document to open, and opens the drive only
// then.
constexpr int32_t kVirtualImageNo = 257;
// A schedule is a few lines of XML; anything far larger is not a virtual image.
constexpr std::streamsize kMaxDocumentBytes = 16 << 20;

// The virtual images being opened on this thread, outermost first, by their real paths: a
// document that names one of them would include itself.
thread_local std::vector<std::string> tOpening;

// Returns the absolute path with its existing parts made canonical, so different spellings of one
// file match in tOpening. On an error it returns the name as given.
std::string Real_Path(const std::string& name) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  return ec ? name : p.string();
}

// Pushes a path for its lifetime and pops it on scope exit, also when Build raises. Copying is
// disabled because each copy would pop once more.
class TOpeningGuard {
 public:
  explicit TOpeningGuard(const std::string& path) { tOpening.push_back(path); }
  ~TOpeningGuard() { tOpening.pop_back(); }
  TOpeningGuard(const TOpeningGuard&) = delete;
  TOpeningGuard& operator=(const TOpeningGuard&) = delete;
};

// The name is already upper-cased, so "NULL(pad):" yields true with tag "PAD".
bool Is_Filler_Name(const std::string& upper_name, std::string& tag) {
  std::string n = upper_name;
  if (!n.empty() && n.back() == ':') n.pop_back();
  if (n == "NULL") return true;
  if (n.size() >= 6 && n.starts_with("NULL(") && n.back() == ')') {
    tag = n.substr(5, n.size() - 6);
    return true;
  }
  return false;
}

// An empty string also passes, so "NAME:" counts as a name with an empty range that changes
// nothing.
bool Looks_Like_Range(const std::string& s) {
  return s.find_first_not_of("0123456789- \t") == std::string::npos;
}

// A decimal number of the document, or a raise naming where it stood.
int64_t Decimal(const std::string& text, const std::string& element) {
  const std::string t = Trim_White_Space(text);
  // A limit of 19 digits keeps stoull within 64 bits, and 19-digit values above INT64_MAX are
  // caught below. No sign and no inner spaces are accepted.
  bool ok = !t.empty() && t.size() <= 19;
  for (char c : t) ok = ok && c >= '0' && c <= '9';
  unsigned long long v = ok ? std::stoull(t) : 0;
  if (!ok || v > static_cast<unsigned long long>(INT64_MAX))
    Raise_Notify(element + ": '" + text + "' is not a sector number");
  return static_cast<int64_t>(v);
}

}  // namespace

// Only the sides written change. With From 0 and To 999, "100-" gives 100..999, "-200" gives
// 0..200, and "5" sets From only, leaving To at 999.
void Apply_Range(const std::string& Range, int64_t& From, int64_t& To, const std::string& Element) {
  if (!Looks_Like_Range(Range)) Raise_Notify(Element + ": '" + Range + "' is not a range");
  const size_t dash = Range.find('-');
  const std::string first = Trim_White_Space(Range.substr(0, dash));
  if (dash != std::string::npos && Range.find('-', dash + 1) != std::string::npos)
    Raise_Notify(Element + ": '" + Range + "' is not a range");
  if (!first.empty()) From = Decimal(first, Element);
  if (dash == std::string::npos) return;
  const std::string second = Trim_White_Space(Range.substr(dash + 1));
  if (!second.empty()) To = Decimal(second, Element);
}

TScheduledDrive::TScheduledDrive(const std::string& AFileName, LogMsgProc ALogProc,
                                 TMemberResolver Resolver)
    : TScheduledDrive(AFileName, std::move(ALogProc), std::move(Resolver), std::nullopt) {}

TScheduledDrive::TScheduledDrive(const std::string& AFileName, LogMsgProc ALogProc,
                                 TMemberResolver Resolver, std::optional<std::string> Content)
    : TCustomImageDrive(AFileName, std::move(ALogProc)),
      fResolver(std::move(Resolver)),
      fContent(std::move(Content)) {
  std::error_code ec;
  // Without content, a name that is not a regular file leaves No unchanged and the drive unopened.
  if (fContent || std::filesystem::is_regular_file(FileName, ec)) No = kVirtualImageNo;
  // While another virtual image is opening, Open rethrows its failure, so this constructor can
  // raise.
  if (No == kVirtualImageNo) Open();
}

std::unique_ptr<TScheduledDrive> TScheduledDrive::Create_From_String(const std::string& AFileName,
                                                                     const std::string& VimContent,
                                                                     LogMsgProc ALogProc,
                                                                     TMemberResolver Resolver) {
  std::string name = Trim_White_Space(AFileName);
  if (!name.empty() && name.back() == ':') name.pop_back();
  // The constructor is private, so make_unique cannot reach it. Content is set, so the drive opens
  // even when no file has this name.
  return std::unique_ptr<TScheduledDrive>(
      new TScheduledDrive(name, std::move(ALogProc), std::move(Resolver), VimContent));
}

TScheduledDrive::~TScheduledDrive() = default;

std::unique_ptr<TLowLevelDrive> TScheduledDrive::Duplicate_Instance() const {
  // Passing fContent lets a copy made from a string parse the same text, and the copy resolves its
  // members again.
  return std::unique_ptr<TLowLevelDrive>(
      new TScheduledDrive(FileName, LogProc, fResolver, fContent));
}

bool TScheduledDrive::Open() {
  if (fIsOpen) return true;
  if (fOpenFailed) return false;
  std::string text;
  if (fContent) {
    text = *fContent;
  } else {
    std::ifstream in(FileName, std::ios::binary);
    if (in) {
      // One byte beyond the limit is read, so an oversized file is caught by its size without
      // reading all of it.
      text.resize(static_cast<size_t>(kMaxDocumentBytes) + 1);
      in.read(text.data(), kMaxDocumentBytes + 1);
      text.resize(static_cast<size_t>(in.gcount()));
    }
    // A short file sets eof along with failbit; only a failed open, or a failure without eof, is
    // an I/O error.
    if (!in && !in.eof()) {
      fOpenFailed = true;
      Show_Message(
          Format("File I/O error '%s' in %s", {std::strerror(errno), FileName}) + " (XR#1199)",
          TMsgDlgType::mtError, mbOK);
      return false;
    }
  }
  // This is taken before the guard pushes this file, so it is true only when another virtual image
  // on this thread is opening.
  const bool nested = !tOpening.empty();
  try {
    if (text.size() > static_cast<size_t>(kMaxDocumentBytes))
      Raise_Notify("The document is larger than " + std::to_string(kMaxDocumentBytes >> 20) +
                   " MiB; a virtual image is a short list of ranges");
    // The guard is pushed before Build, so a member naming this file raises in Resolve_Descriptor;
    // it is popped when the try block ends.
    TOpeningGuard guard(Real_Path(FileName));
    Build(text);
    fIsOpen = true;
    return true;
  } catch (const std::exception& e) {
    // The schedule is emptied, so a failed image has no items and 0 sectors.
    Schedule = TScheduleList();
    Geo.Secs = 0;
    fOpenFailed = true;
    // Inside another virtual image the outer one reports the whole failure.
    if (nested) throw;
    // EAbort comes from an unknown drive, which Resolve_Descriptor has already shown to the user.
    if (!dynamic_cast<const EAbort*>(&e))
      Handle_Error(e, "Virtual image error: " + FileName + " (XR#1204)", mbCancel | mbIgnore);
    return false;
  }
}

void TScheduledDrive::Build(const std::string& Text) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(Text.data(), Text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed)
    Raise_Notify(
        Format("XML error in %s: %s at offset %d",
               {Display_Name(), parsed.description(), static_cast<long long>(parsed.offset)}));
  const pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "virtualimage") != 0)
    Raise_Notify(std::string("The root element is <") + root.name() + ">, not <virtualimage>");
  // base is the first sector offered to the next item: 0 at the start, then set by <sector>, then
  // one past each item's ToSec.
  int64_t base = 0;
  for (const pugi::xml_node& child : root.children()) {
    const std::string name = child.name();
    std::unique_ptr<TScheduleItem> item;
    // Elements with other names are skipped, and so are <drive> elements with empty text.
    if (name == "drive") {
      const std::string desc = Trim_White_Space(child.child_value());
      if (desc.empty()) continue;
      item = TScheduleItem::CCreate_Drive(*this, base, desc);
    } else if (name == "sector") {
      base = Decimal(child.child_value(), "<sector>");
    } else if (name == "loop") {
      item = TScheduleItem::CCreate_Loop(*this, base, child);
    }
    if (!item) continue;
    // The guard stops an item ending at INT64_MAX from overflowing. Otherwise ToSec 99, for
    // example, makes base 100 unless a <sector> follows.
    base = item->ToSec == INT64_MAX ? INT64_MAX : item->ToSec + 1;
    // Items are added in document order, which decides which item serves a sector that several of
    // them hold.
    Schedule.Add(std::move(item));
  }
  // Only the first <searchbootranges> anywhere in the document is used, kept as one trimmed
  // string.
  const pugi::xpath_node boot = doc.select_node("//searchbootranges");
  if (boot) BootSearchRanges = {Trim_White_Space(boot.node().child_value())};
  Schedule.Check();
  Geo.Secs = Schedule.Total_Sectors();
}

TResolvedDescriptor TScheduledDrive::Resolve_Descriptor(const std::string& Desc) {
  TResolvedDescriptor d;
  std::string name = Trim_White_Space(Desc);
  std::string range;
  bool has_range = false;
  // The last colon splits off a range only if everything after it looks like one: "disk.vim:100-"
  // gives name "disk.vim:" and range "100-". Otherwise the whole text is the name.
  const size_t colon = name.rfind(':');
  if (colon != std::string::npos && Looks_Like_Range(name.substr(colon + 1))) {
    range = name.substr(colon + 1);
    has_range = true;
    name = Trim_White_Space(name.substr(0, colon + 1));
  }
  d.Name = name;
  // A filler gets no drive and keeps ToSec -1 unless the range sets it.
  if (Is_Filler_Name(Upper_Case(name), d.Tag)) {
    d.Filler = true;
  } else {
    // The lookup name is the descriptor without its colon, in its own letter case.
    std::string file = name;
    if (!file.empty() && file.back() == ':') file.pop_back();
    // Only a virtual-image member can include this file, so only those are checked against the
    // opening stack, by real path.
    if (Descriptor_Class(file) == dcScheduledDrive) {
      const std::string real = Real_Path(file);
      if (std::find(tOpening.begin(), tOpening.end(), real) != tOpening.end())
        Raise_Notify("Virtual image '" + real + "' includes itself (<drive>" + Desc + "</drive>)");
    }
    d.Drive = fResolver ? fResolver(file) : Shared_Drive_List().Get_Drive(file);
    if (!d.Drive) {
      Show_Titled_Message(Format("Error in virtual image %s", {Display_Name()}) + " (XR#947)",
                          Format("Drive '%s' is unknown.", {name}), TMsgDlgType::mtError, 0,
                          mbCancel);
      throw EAbort("Drive '" + name + "' is unknown.");
    }
    // By default the whole member is used: for a 1000-sector drive, "X:100-" gives 100..999.
    d.ToSec = d.Drive->Total_Sectors() - 1;
  }
  if (has_range) Apply_Range(range, d.FromSec, d.ToSec, "<drive>" + Desc + "</drive>");
  return d;
}

int64_t TScheduledDrive::Total_Sectors() const {
  return Geo.Secs;
}

bool TScheduledDrive::_Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) {
  // Preset so that a false return from a failed Open carries a generic error.
  ErrCode = kErrGeneric;
  if (!Open()) return false;
  // An out-of-range LBA raises rather than returning false.
  if (LBA < 0 || LBA >= Total_Sectors())
    Raise_Notify(Format("Trying to read non existing sector %d on virtual image '%s'",
                        {static_cast<long long>(LBA), FileName}) +
                 " (XR#1250)");
  try {
    return Schedule._Read(LBA, Count, Buf, ErrCode);
  } catch (const EInOutError& e) {
    ErrCode = static_cast<uint16_t>(e.ErrorCode);
    return false;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    const std::string info =
        "Virtual image read error: " +
        Format("Drv=%s, LBA=%d, Count=%d", {FileName, static_cast<long long>(LBA), Count}) +
        " (XR#1244)";
    // Cancel rethrows; any other answer reports the read as failed.
    if (Handle_Error(e, info, mbCancel | mbIgnore) == mrCancel) throw;
    return false;
  }
}

bool TScheduledDrive::_Write(int64_t, int32_t, const uint8_t*, uint16_t& ErrCode) {
  // Cleared so the error handler and error texts describe this image, not a member from an earlier
  // read.
  Schedule.LastLLDrive = nullptr;
  ErrCode = 19;  // "The media is write protected": virtual images are read-only
  return false;
}

TIOErrorHandler* TScheduledDrive::Get_IoErrorHandler() {
  return Schedule.LastLLDrive ? Schedule.LastLLDrive->Get_IoErrorHandler()
                              : TCustomImageDrive::Get_IoErrorHandler();
}

void TScheduledDrive::Reset_IOErrorHandler() {
  TCustomImageDrive::Reset_IOErrorHandler();
  // Resets each plain item's drive and each loop member, so none keeps state from earlier errors.
  for (int i = 0; i < Schedule.Count(); ++i) {
    const TScheduleItem* item = Schedule.GetSchedule(i);
    if (item->LLDrive) item->LLDrive->Reset_IOErrorHandler();
    if (item->SchLoop)
      for (const auto& member : item->SchLoop->Drives)
        if (member.LLDrive) member.LLDrive->Reset_IOErrorHandler();
  }
}

void TScheduledDrive::Info_Details_QVX_Table(TDetailTable& A) {
  TCustomImageDrive::Info_Details_QVX_Table(A);
  const int count = Schedule.Count();
  Add_Table_Row(A, {"VIM:", std::to_string(count) + " items"});
  for (int i = 0; i < count; ++i) {
    std::string label = "Item " + std::to_string(i) + ":";
    std::string value = Schedule.GetSchedule(i)->Info();
    // "<tab>" on the first label and "</tab>" on the last value enclose the item rows. With one
    // item both land on the same row; with none, neither is written.
    if (i == 0) label = "<tab>" + label;
    if (i == count - 1) value += "</tab>";
    Add_Table_Row(A, {label, value});
  }
}

std::string TScheduledDrive::Info_Error_Code(uint16_t ErrCode) const {
  if (Schedule.LastLLDrive) return Schedule.LastLLDrive->Info_Error_Code(ErrCode);
  const std::string text = Error_Code_Text(ErrCode);
  // When no text is known for the code, the base class describes it.
  return text.empty() ? TCustomImageDrive::Info_Error_Code(ErrCode) : text;
}

}  // namespace quarvel
