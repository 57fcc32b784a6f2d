/*
 * Turns a caught exception into a logged report and, unless the location tag is on the ignore list
 * or the error is a silent abort, an error dialog through the user-interaction seam. Handle_Error
 * drives the flow: it names the exception class, extracts the XR# tag, writes the log and picks a
 * result. It records an Ignore All choice in the ignore list and finally remembers the exception
 * as already shown. The ignore list and the module-level already_shown pointer are the shared
 * state; the other public functions build the dialog's buttons, stack text and clipboard report.
 */
#include "foundation/error_handler.h"

#include <cxxabi.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>

#include "foundation/error_codes.h"
#include "foundation/format.h"
#include "foundation/ignore_list.h"
#include "foundation/log.h"

namespace quarvel {

namespace {

struct FriendlyName {
  const char* class_name;
  const char* caption;
};

// Keys are upper case but compared ignoring case, so "EInOutError" finds "EINOUTERROR"; lookup is
// linear and the first match wins.
constexpr FriendlyName kFriendlyNames[] = {
    {"EARGUMENTEXCEPTION", "Argument error"},
    {"EARGUMENTOUTOFRANGEEXCEPTION", "Argument out of range"},
    {"EARGUMENTNILEXCEPTION", "Argument is NIL"},
    {"EPATHTOOLONGEXCEPTION", "Path too long"},
    {"ENOTSUPPORTEDEXCEPTION", "Not supported"},
    {"EDIRECTORYNOTFOUNDEXCEPTION", "Directory not found"},
    {"EFILENOTFOUNDEXCEPTION", "File not found"},
    {"ELISTERROR", "List error"},
    {"EINVALIDOPEXCEPTION", "Invalid operation"},
    {"ENOCONSTRUCTEXCEPTION", "No construct"},
    {"EABORT", "Abort"},
    {"EHEAPEXCEPTION", "Heap error"},
    {"EOUTOFMEMORY", "Out of memory"},
    {"EINOUTERROR", "I/O error"},
    {"EEXTERNAL", "External error"},
    {"EEXTERNALEXCEPTION", "External exception"},
    {"EINTERROR", "Integer error"},
    {"EDIVBYZERO", "Division by zero"},
    {"ERANGEERROR", "Range error"},
    {"EINTOVERFLOW", "Integer overflow"},
    {"EMATHERROR", "Math error"},
    {"EINVALIDOP", "Invalid math operation"},
    {"EZERODIVIDE", "Math zero divide"},
    {"EOVERFLOW", "Math overflow"},
    {"EUNDERFLOW", "Math underflow"},
    {"EINVALIDPOINTER", "Invalid pointer"},
    {"EINVALIDCAST", "Invalid cast"},
    {"ECONVERTERROR", "Conversion error"},
    {"EACCESSVIOLATION", "Access violation"},
    {"EPRIVILEGE", "Privilege error"},
    {"ESTACKOVERFLOW", "Stack overflow"},
    {"ECONTROLC", "Control-C"},
    {"EQUIT", "Quit"},
    {"ECODESETCONVERSION", "Codeset conversion error"},
    {"EVARIANTERROR", "Variant error"},
    {"EPROPREADONLY", "Property read-only"},
    {"EPROPWRITEONLY", "Property write-only"},
    {"EASSERTIONFAILED", "Assertion failure"},
    {"EABSTRACTERROR", "Abstract error"},
    {"EINTFCASTERROR", "Integer cast error"},
    {"EINVALIDCONTAINER", "Invalid container"},
    {"EINVALIDINSERT", "Invalid insert"},
    {"EPACKAGEERROR", "Package error"},
    {"EOSERROR", "OS error"},
    {"EWIN32ERROR", "Win32 error"},
    {"ESAFECALLEXCEPTION", "Safe call error"},
    {"EMONITOR", "Monitor error"},
    {"EMONITORLOCKEXCEPTION", "Monitor lock error"},
    {"ENOMONITORSUPPORTEXCEPTION", "Monitor not supported"},
    {"ENOTIFYEXCEPTION", "Error notification"},
    {"EPROGRAMMERNOTFOUND", "Programmer not found"},
    {"ESTREAMERROR", "Stream error"},
    {"EFILESTREAMERROR", "File stream error"},
    {"EFCREATEERROR", "File stream create error"},
    {"EFOPENERROR", "File stream open error"},
    {"ENOTIMPLEMENTED", "Not implemented"},
};

// Lines beyond this count are folded into a single "N more..." link by Error_Stack_Text.
constexpr size_t kShownStackLines = 8;
constexpr const char* kCrLf = "\r\n";

// Shared with the last-chance hook through Error_Already_Shown and Set_Error_Already_Shown;
// written only by Handle_Error and the setter.
std::exception_ptr already_shown;

bool Equal_Ignoring_Case(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  // Equal only when both strings end together, so "abc" matches neither "abcd" nor "ab".
  return i == a.size() && b[i] == '\0';
}

// Exceptions of the standard library carry no class name of ours: name the common ones by the
// role they play, the rest by their C++ type.
std::string Class_Name_Of(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->ClassName();
  // bad_alloc is named as the program's own out-of-memory class so it gets the "Out of memory"
  // caption.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "EOutOfMemory";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
  // Falls back to the raw mangled type name when demangling fails; the unique_ptr frees the buffer
  // __cxa_demangle allocated with malloc.
  return status == 0 && demangled ? demangled.get() : typeid(e).name();
}

std::string Now_Text() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  // Locale-dependent date and time, as written at the head of each log entry.
  std::strftime(buf, sizeof buf, "%x %X", &local);
  return buf;
}

std::string Replace_Br_With_Line_Breaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // Case-insensitive, so "<BR>" and "<br>" both become CR LF; any other '<' is copied through.
    if (i + 4 <= text.size() && text[i] == '<' && Equal_Ignoring_Case(text.substr(i, 4), "<br>")) {
      out += kCrLf;
      i += 4;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// The exception being handled when it is E itself; empty when Handle_Error was given another
// exception (a temporary, or a different one than the handler it is called from caught).
std::exception_ptr Current_Exception_If(const std::exception& e) {
  std::exception_ptr current = std::current_exception();
  if (!current) return nullptr;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& caught) {
    // Matches only when the object caught on rethrow is e itself, compared by address; a different
    // exception yields nothing.
    if (&caught == &e) return current;
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

std::string Friendly_Class_Name(const std::string& class_name) {
  for (const auto& entry : kFriendlyNames)
    if (Equal_Ignoring_Case(class_name, entry.class_name)) return entry.caption;
  return class_name;
}

int32_t Get_Error_Tag(const std::string& info) {
  // rfind takes the last tag, so "a XR#3 b XR#17" gives 17.
  const auto at = info.rfind("XR#");
  if (at == std::string::npos) return 0;
  int64_t value = 0;
  size_t i = at + 3;
  size_t digits = 0;
  for (; i < info.size() && std::isdigit(static_cast<unsigned char>(info[i])); ++i, ++digits) {
    value = value * 10 + (info[i] - '0');
    // Checked after each digit so the 64-bit accumulator stays small; "XR#3000000000" returns 0.
    if (value > INT32_MAX) return 0;  // does not convert to a 32-bit integer
  }
  // A bare "XR#" with no digits gives 0, the same as no tag.
  return digits == 0 ? 0 : static_cast<int32_t>(value);
}

std::vector<TDialogButton> Error_Dialog_Buttons(TMsgDlgButtons buttons) {
  struct Choice {
    TMsgDlgBtn bit;
    const char* caption;
    int result;
  };
  static constexpr Choice kChoices[] = {
      {mbOK, "&Ok", mrOk},
      {mbIgnore, "&Ignore", mrIgnore},
      {mbAll, "Ignore &All", mrAll},
      {mbCancel, "&Cancel", mrCancel},
  };
  std::vector<TDialogButton> shown;
  for (const auto& choice : kChoices)
    if (buttons & choice.bit) shown.push_back({choice.caption, choice.result, false});
  return shown;
}

std::string Error_Stack_Text(const std::vector<std::string>& stack_lines) {
  std::string text;
  const size_t shown = std::min(stack_lines.size(), kShownStackLines);
  for (size_t i = 0; i < shown; ++i) text += stack_lines[i] + kCrLf;
  // With 11 lines, 8 are shown and the link reads "3 more...".
  if (stack_lines.size() > kShownStackLines)
    text += "<a href=\"more\">" + std::to_string(stack_lines.size() - kShownStackLines) +
            " more...</a>";
  return text;
}

std::string Error_Report_Text(const std::string& caption, const std::string& title,
                              const std::string& text,
                              const std::vector<std::string>& stack_lines) {
  std::string report = std::string("Caption:") + kCrLf + caption + kCrLf + "Title:" + kCrLf +
                       Replace_Br_With_Line_Breaks(title) + kCrLf + "Text:" + kCrLf +
                       Replace_Br_With_Line_Breaks(text) + kCrLf;
  // The stack section is left out entirely for an exception without captured frames.
  if (!stack_lines.empty()) {
    report += std::string("Stack:") + kCrLf;
    for (const auto& line : stack_lines) report += line + kCrLf;
  }
  return report;
}

int Show_Error_Dialog(TMsgDlgButtons buttons, const std::string& caption, const std::string& title,
                      const std::vector<std::string>& stack_lines, const std::string& stack_text,
                      const std::string& text) {
  TErrorDialogRequest request;
  request.Buttons = buttons;
  request.Caption = caption;
  request.Title = title;
  request.StackLines = stack_lines;
  request.StackText = stack_text;
  request.Text = text;
  try {
    return User_Interaction().Error_Dialog(request);
  } catch (...) {
    return mrCancel;
  }
}

int Handle_Error(const std::exception& e, const std::string& info, TMsgDlgButtons buttons) {
  int result = mrCancel;
  try {
    const std::string caption = Friendly_Class_Name(Class_Name_Of(e));
    const std::string msg = e.what();
    const int32_t tag = Get_Error_Tag(info);
    // The tag text is rebuilt from the parsed number, so a missing tag logs as "XR#0".
    const std::string tag_text = "XR#" + std::to_string(tag);

    Write_Log("---Error handler entered at " + Now_Text() + "---");
    Write_Log(tag_text);
    Write_Log(caption);
    Write_Log("Message: " + msg);
    Write_Log("Info: " + info);

    const auto* own = dynamic_cast<const Exception*>(&e);
    std::string detail;
    std::string stack_text;
    // A tag already chosen Ignore All skips the dialog and returns mrAll at once; tag 0 goes
    // through the same lookup.
    if (Ignore_List().FindAddress(tag)) {
      result = mrAll;
      Write_Log(tag_text + " found in IgnoreList");
    } else if (dynamic_cast<const EAbort*>(&e)) {
      result = mrCancel;
    } else if (msg == "USER CANCEL NO SHOW") {
      result = mrCancel;
    } else {
      User_Interaction().Beep();
      // Class names are compared as strings, so a subclass that overrides ClassName gets no detail
      // line.
      if (own && std::string(own->ClassName()) == "EOSError") {
        // The OS error code is shown in hexadecimal.
        detail = Format("Win32 Error: %x", {static_cast<const EOSError*>(own)->ErrorCode});
      } else if (own && std::string(own->ClassName()) == "EInOutError") {
        // Its number is the system's (Raise_IO_Error_Code), never one of the program's codes.
        detail = System_Error_Text(static_cast<const EInOutError*>(own)->ErrorCode);
      }
      const std::string text = detail.empty() ? msg : msg + kCrLf + detail;
      static const std::vector<std::string> kNoStack;
      // Exceptions outside the program's hierarchy have no captured frames, so an empty stack is
      // used.
      const std::vector<std::string>& stack = own ? own->Stack() : kNoStack;
      stack_text = Error_Stack_Text(stack);
      result = Show_Error_Dialog(buttons, caption, info, stack, stack_text, text);
      // Only the dialog's Ignore All adds the tag; later calls with the same tag then take the
      // first branch.
      if (result == mrAll) Ignore_List().AddAddress(tag);
    }

    // Detail and stack are logged after the decision; both stay empty when no dialog was shown.
    Write_Log(detail);
    Write_Log(stack_text);
    Write_Log(std::string("Action: ") + (result == mrAll      ? "IgnoreAll"
                                         : result == mrIgnore ? "Ignore"
                                                              : "Cancel"));
    Write_Log("---");
  } catch (...) {
    // The handler itself must not fail its caller; what it could not show counts as Cancel.
  }
  // Only the very exception reported counts as shown: holding it keeps its address from being
  // taken by the next one.
  if (std::exception_ptr reported = Current_Exception_If(e)) already_shown = std::move(reported);
  return result;
}

std::exception_ptr Error_Already_Shown() {
  // Returns the stored pointer without clearing it; clearing is left to the caller through
  // Set_Error_Already_Shown.
  return already_shown;
}

void Set_Error_Already_Shown(std::exception_ptr shown) {
  already_shown = std::move(shown);
}

}  // namespace quarvel
