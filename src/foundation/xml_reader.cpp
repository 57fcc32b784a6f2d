/*
 * Pulls tags and element contents one at a time from a regular file, checking UTF-8 and tracking
 * line and column as bytes arrive. GetByte buffers the file in blocks. GetTag and GetValue consume
 * those bytes and keep the stack of open names and the matching "/a/b" path in step. A
 * self-closing tag is reported first as a start and then, on the next GetTag or GetValue, as its
 * end, through fPendingEnd. FirstTag, NextTag and Next_Child walk to the children of a path.
 * Limits cap tag length, value length and nesting depth.
 */
#include "foundation/xml_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace quarvel {

namespace {

constexpr char kUnit[] = "xml_reader";

bool Ends_With(const std::string& S, std::string_view Tail) {
  return S.size() >= Tail.size() && std::string_view(S).substr(S.size() - Tail.size()) == Tail;
}

}  // namespace

TXmlReader::TXmlReader(const std::string& FileName, const TXmlReaderLimits& Limits)
    : fFileName(FileName), fLimits(Limits) {
  // Non-blocking, so that a FIFO without a writer is refused rather than waited on.
  StreamFILE = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (StreamFILE < 0)
    throw EFOpenError(Format("Cannot open file %s. %s.", {FileName, System_Error_Message(errno)}));
  struct stat st {};
  // Directories, devices and FIFOs are refused here. The descriptor is closed by hand, because a
  // throwing constructor runs no destructor.
  if (fstat(StreamFILE, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(StreamFILE);
    throw EFOpenError(Format("Cannot open file %s. It is not a regular file.", {FileName}));
  }
  fcntl(StreamFILE, F_SETFL, fcntl(StreamFILE, F_GETFL) & ~O_NONBLOCK);
  FileSize = st.st_size;
}

TXmlReader::~TXmlReader() {
  close(StreamFILE);
}

std::string TXmlReader::CurrentPath() const {
  return fPath;
}

void TXmlReader::Fail(const std::string& What) const {
  throw ENotifyException(
      Format("XML error in %s at line %d, column %d: %s", {fFileName, fLine, fColumn, What}));
}

bool TXmlReader::GetByte(uint8_t& B) {
  // A half-read UTF-8 character at the end is an error. The checker is reset before raising, so it
  // holds no pending sequence afterwards.
  if (DataPos >= FileSize) {
    if (fUtf8.Pending()) {
      fUtf8 = {};
      Fail("the file ends inside a UTF-8 character");
    }
    return false;
  }
  // Data holds file bytes fBlockStart up to FilePos, and DataPos is an absolute offset. The next
  // block is read only once all of them are used.
  if (DataPos == FilePos) {
    ssize_t n = 0;
    do {
      n = read(StreamFILE, Data, sizeof Data);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw EReadError("Stream read error");
    fBlockStart = FilePos;
    FilePos += n;
  }
  if (DataPos >= FilePos) return false;  // the file shrank since it was opened
  B = Data[DataPos - fBlockStart];
  ++DataPos;
  if (B == '\n') {
    ++fLine;
    fColumn = 0;
  } else if ((B & 0xC0) != 0x80) {
    ++fColumn;
  }
  if (!fUtf8.Feed(B)) {
    fUtf8 = {};
    Fail(Format("byte $%.2x is not UTF-8 here", {static_cast<unsigned>(B)}));
  }
  return true;
}

void TXmlReader::Append(std::string& S, uint8_t B, size_t Limit, const char* What) {
  if (S.size() >= Limit)
    Fail(Format("%s longer than %d bytes", {What, static_cast<long long>(Limit)}));
  S += static_cast<char>(B);
}

void TXmlReader::Push(const std::string& Name) {
  if (PathStack.size() >= fLimits.MaxDepth)
    Fail(Format("elements nested more than %d deep", {static_cast<long long>(fLimits.MaxDepth)}));
  PathStack.push_back(Name);
  fPath += '/';
  fPath += Name;
}

void TXmlReader::Pop(std::string_view Name) {
  // The names are not compared: the end tag closes whatever element is open.
  if (PathStack.empty()) Fail("end tag </" + std::string(Name) + "> with no element open");
  Drop_Last();
}

void TXmlReader::Drop_Last() {
  Assert(!PathStack.empty(), "TXmlReader: no element open", kUnit, __LINE__);
  fPath.resize(fPath.size() - PathStack.back().size() - 1);
  PathStack.pop_back();
}

int TXmlReader::GetTag(std::string& T, std::string& Attr) {
  T.clear();
  Attr.clear();
  // This is the second half of a self-closing tag: its end is reported with its name, and the
  // element is popped now.
  if (fPendingEnd) {
    fPendingEnd = false;
    T = PathStack.back();
    Drop_Last();
    return kWhole | kEnd;
  }
  int flags = 0;
  uint8_t b = 0;
  do {
    if (!GetByte(b)) return flags;
  } while (b != '<');
  if (!GetByte(b)) return flags;
  if (b == '!') flags |= kDeclaration;
  if (b == '/') flags |= kEnd;
  if (b == '?') flags |= kInstruction;
  if (flags & kDeclaration) {
    // The two bytes after "<!" tell a comment ("--") or a CDATA section ("[C") from other
    // declarations.
    for (int i = 0; i < 2; ++i) {
      if (!GetByte(b)) return flags;
      Append(T, b, fLimits.MaxTag, "a tag");
    }
    // Comments and CDATA sections run to their own end mark, whatever ">" they hold.
    const char* close = T == "--" ? "-->" : T == "[C" ? "]]>" : nullptr;
    if (close) {
      const bool comment = T == "--";
      if (comment) T.clear();
      while (!Ends_With(T, close)) {
        if (!GetByte(b)) return flags;
        Append(T, b, fLimits.MaxTag, comment ? "a comment" : "a CDATA section");
      }
      // Drops the end mark: "<![CDATA[x]]>" leaves "[CDATA[x", and "<!-- x -->" leaves " x ".
      T.resize(T.size() - 3);
      return flags | kWhole | (comment ? kComment : 0);
    }
  } else if (!(flags & (kEnd | kInstruction))) {
    Append(T, b, fLimits.MaxTag, "a tag");
  }
  bool attributes = false;
  for (;;) {
    if (!GetByte(b)) return flags;
    if (b == '>') break;
    // The first space moves the rest of the tag into Attr, and space bytes themselves are not
    // copied.
    if (b == ' ') {
      attributes = true;
      continue;
    }
    Append(attributes ? Attr : T, b, fLimits.MaxTag, "a tag");
  }
  flags |= kWhole;
  std::string& last_part = attributes ? Attr : T;
  if (flags & kInstruction) {
    // Drops the closing "?": "<?xml version="1.0"?>" gives T "xml" and Attr "version="1.0"".
    if (!last_part.empty()) last_part.pop_back();
  } else if (flags & kEnd) {
    Pop(T);
  } else if (!(flags & kDeclaration)) {
    // "<br/>" gives T "br". The element is pushed now and ended by the next call.
    if (!last_part.empty() && last_part.back() == '/') {
      last_part.pop_back();
      fPendingEnd = true;
    }
    Push(T);
    flags |= kStart;
  }
  return flags;
}

bool TXmlReader::GetValue(std::string& Value) {
  Value.clear();
  if (fPendingEnd) {
    fPendingEnd = false;
    Drop_Last();
    return true;
  }
  Value.reserve(16);
  const size_t limit = fLimits.MaxValue;
  const char* what = "an element's content";
  // Counts nested elements opened inside the content, so only an end tag at depth 0 ends the
  // value.
  int depth = 0;
  // Inside the start tag of a nested element, where "/>" closes it at once.
  bool in_tag = false;
  uint8_t b = 0;
  for (;;) {
    if (!GetByte(b)) return false;
    Append(Value, b, limit, what);
    if (in_tag) {
      if (b == '>') {
        in_tag = false;
        if (Value.size() >= 2 && Value[Value.size() - 2] == '/') --depth;
      }
      continue;
    }
    if (b != '<') continue;
    if (!GetByte(b)) return false;
    Append(Value, b, limit, what);
    if (b == '/') {
      if (depth > 0) {
        --depth;
        continue;
      }
      do {
        if (!GetByte(b)) return false;
      } while (b != '>');
      Drop_Last();
      // Removes the "</" already appended. "<a>x<b>y</b></a>" read after <a> gives "x<b>y</b>".
      Value.resize(Value.size() - 2);
      Value.shrink_to_fit();
      return true;
    }
    if (b == '!') {
      // The next two bytes stay in the value; a comment or CDATA section is copied whole, so
      // that markup inside it does not count.
      const size_t mark = Value.size();
      for (int i = 0; i < 2; ++i) {
        if (!GetByte(b)) return false;
        Append(Value, b, limit, what);
      }
      const std::string_view opened = std::string_view(Value).substr(mark);
      const char* close = opened == "--" ? "-->" : opened == "[C" ? "]]>" : nullptr;
      // Requiring five bytes from the mark keeps the opening "--" out of the end mark, so "<!--->"
      // does not end the comment.
      while (close && (Value.size() < mark + 5 || !Ends_With(Value, close))) {
        if (!GetByte(b)) return false;
        Append(Value, b, limit, what);
      }
    } else if (b == '?') {
      // An instruction opens no element.
      while (b != '>') {
        if (!GetByte(b)) return false;
        Append(Value, b, limit, what);
      }
    } else {
      ++depth;
      in_tag = b != '>';
    }
  }
}

bool TXmlReader::Next_Child(size_t Depth, std::string& Name, std::string& Attr,
                            std::string& Value) {
  for (;;) {
    const int flags = GetTag(Name, Attr);
    // Stops at the end of the file, or once an end tag closes the element at Depth, which ends its
    // children.
    if (!(flags & kWhole) || PathStack.size() < Depth) return false;
    if (flags & kStart) break;
  }
  Assert(PathStack.size() == Depth + 1, "TXmlReader: start tag is not a direct child", kUnit,
         __LINE__);
  // GetValue reads the child's content and closes the child, so the next call starts after it.
  return GetValue(Value);
}

bool TXmlReader::FirstTag(std::string_view TagPath, std::string& Name, std::string& Attr,
                          std::string& Value) {
  int flags = 0;
  // If fPath already equals TagPath, no tag is read, flags stays 0 and the call returns false. The
  // path must be reached by a start tag.
  while (fPath != TagPath) {
    flags = GetTag(Name, Attr);
    if (!(flags & kWhole)) return false;
  }
  if (!(flags & kStart)) return false;
  return Next_Child(PathStack.size(), Name, Attr, Value);
}

bool TXmlReader::NextTag(std::string_view TagPath, std::string& Name, std::string& Attr,
                         std::string& Value) {
  // The open elements that make up TagPath, counted by their names rather than by the "/" in
  // TagPath, since a name read from a file may itself hold a "/".
  size_t depth = 0;
  size_t length = 0;
  // With PathStack {"a", "b/c"}, "/a/b/c" gives depth 2 and length 6, where counting "/" would
  // give three levels.
  while (length < TagPath.size() && depth < PathStack.size())
    length += 1 + PathStack[depth++].size();
  if (length != TagPath.size() || fPath.compare(0, length, TagPath) != 0) return false;
  return Next_Child(depth, Name, Attr, Value);
}

bool TXmlReader::Is_Tag_Start(std::string_view Name1, std::string_view Name2, int Flags) {
  return Name1 == Name2 && (Flags & kWhole) && (Flags & kStart);
}

bool TXmlReader::Is_Tag_End(std::string_view Name1, std::string_view Name2, int Flags) {
  return Name1 == Name2 && (Flags & kWhole) && (Flags & kEnd);
}

}  // namespace quarvel
