// TXmlReader: reads an XML state file front to back, tag by tag, in 4096-byte blocks. It knows
// the part of XML the program's writer produces (nested elements, attributes in double quotes,
// comments, "<?" instructions), resolves no entities and converts nothing. It keeps the path
// of open elements ("/a/b").
//
// The file is hostile input: a byte that is not UTF-8, an end tag with no element open, tags,
// comments or values beyond the limits and nesting beyond the depth limit raise
// ENotifyException "XML error in <file> at line L, column C: <what>". The end of the file in
// the middle of anything is no error: the operations report it by their results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/utf8_text.h"

namespace quarvel {

// Bounds on what one read may hold, so a crafted file cannot make the reader allocate beyond
// them.
struct TXmlReaderLimits {
  size_t MaxTag = 16 << 20;     // name and attributes of one tag, or one comment's text
  size_t MaxValue = 256 << 20;  // one element's content
  size_t MaxDepth = 1024;       // open elements
};

class TXmlReader {
 public:
  // Flags returned by GetTag.
  static constexpr int kWhole = 1;         // the closing ">" was met
  static constexpr int kStart = 2;         // start tag: its name was appended to the path
  static constexpr int kEnd = 4;           // end tag: the last name was removed from the path
  static constexpr int kInstruction = 8;   // "<?" instruction
  static constexpr int kDeclaration = 16;  // "<!" construct
  static constexpr int kComment = 32;      // comment: T holds its text

  // Opens a regular file for reading (EFOpenError otherwise: a FIFO or device is refused
  // without waiting on it).
  explicit TXmlReader(const std::string& FileName, const TXmlReaderLimits& Limits = {});
  ~TXmlReader();
  TXmlReader(const TXmlReader&) = delete;
  TXmlReader& operator=(const TXmlReader&) = delete;

  // "/" and the names of the open elements joined by "/"; "" while none is open.
  std::string CurrentPath() const;
  // The next byte of the file; false at its end.
  bool GetByte(uint8_t& B);
  // Skips to the next tag and reads it: T its name (a comment's text), Attr the rest of the tag
  // with every space dropped. Returns the flags above; without kWhole the file ended. An
  // empty-element tag "<a/>" reads as a start tag whose end tag follows at once.
  int GetTag(std::string& T, std::string& Attr);
  // Right after a start tag: the element's raw content up to its end tag, nested elements as
  // text; the end tag is consumed. False at the end of the file.
  bool GetValue(std::string& Value);
  // The first child element of the element at TagPath (read forward until that element is
  // entered), with its name, attribute text and content. False at the end of the file, when
  // the element at TagPath ends first, or when the reader already stood at TagPath.
  bool FirstTag(std::string_view TagPath, std::string& Name, std::string& Attr, std::string& Value);
  // The next child of the element at TagPath; each call consumes one whole child, and the call
  // after the last child returns false at the element's end tag.
  bool NextTag(std::string_view TagPath, std::string& Name, std::string& Attr, std::string& Value);

  // Name1 equals Name2 and Flags holds kWhole and kStart (kEnd).
  static bool Is_Tag_Start(std::string_view Name1, std::string_view Name2, int Flags);
  static bool Is_Tag_End(std::string_view Name1, std::string_view Name2, int Flags);

 private:
  // The children of the element whose path has Depth names: read to the next start tag of a
  // child and return its content.
  bool Next_Child(size_t Depth, std::string& Name, std::string& Attr, std::string& Value);
  void Push(const std::string& Name);
  void Pop(std::string_view Name);
  // Closes the innermost open element (one must be open: an assertion otherwise).
  void Drop_Last();
  // Appends B to S unless S already holds Limit bytes (then the error names What).
  void Append(std::string& S, uint8_t B, size_t Limit, const char* What);
  [[noreturn]] void Fail(const std::string& What) const;

  std::string fFileName;
  TXmlReaderLimits fLimits;
  int StreamFILE = -1;
  uint8_t Data[4096] = {};
  int64_t DataPos = 0;      // file offset of the next byte to hand out
  int64_t FilePos = 0;      // file offset just after the block in Data
  int64_t fBlockStart = 0;  // file offset of Data[0]
  int64_t FileSize = 0;
  std::vector<std::string> PathStack;
  // CurrentPath, kept as the stack changes so that comparing it costs no rebuilding.
  std::string fPath;
  // Place of the last byte handed out, for messages: 1-based line, column in characters.
  int64_t fLine = 1;
  int64_t fColumn = 0;
  TUtf8Checker fUtf8;
  // An empty-element tag was read as a start tag; its end is still to be reported.
  bool fPendingEnd = false;
};

}  // namespace quarvel
