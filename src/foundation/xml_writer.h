// TXMLWriter: writes an XML state file element by element. The writer adds nothing of its own
// (no declaration, no byte-order mark, no line breaks but those asked for) and escapes only
// where an operation says so. Output is buffered: the many small writes of tags reach the file
// in large blocks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/output_file.h"

namespace quarvel {

class TXMLWriter {
 public:
  // Creates FileName, or empties an existing regular file of that name. The file is opened
  // through the output guard: never a device, a FIFO or a file of the drive being shown
  // (EFCreateError).
  explicit TXMLWriter(const std::string& FileName, const TProtectedFiles& Protected = {});
  // Flushes and closes without reporting; call Close to learn whether all reached the file.
  ~TXMLWriter();
  TXMLWriter(const TXMLWriter&) = delete;
  TXMLWriter& operator=(const TXMLWriter&) = delete;

  // Flushes the buffer and closes the file; EWriteError when that fails. The file is complete
  // only after this (or the destructor).
  void Close();

  void Write(std::string_view s);
  // s, then CR LF.
  void WriteLine(std::string_view s);
  void EscWrite(std::string_view s);
  void EscWriteLine(std::string_view s);
  // "<" Tag ">".
  void TagBegin(std::string_view Tag);
  // "<" Tag, then for each (name, value) pair of Attr ' name="value"' with the value escaped,
  // then ">". An odd number of strings is a programming error.
  void TagBegin(std::string_view Tag, const std::vector<std::string>& Attr);
  // "</" Tag ">".
  void TagEnd(std::string_view Tag);
  // "<" Tag [" " Attribs] ">" Content "</" Tag ">" CR LF; Attribs are written as given.
  void TagLine(std::string_view Tag, std::string_view Content, std::string_view Attribs = "");
  // As TagLine, with Content escaped.
  void EscTagLine(std::string_view Tag, std::string_view Content, std::string_view Attribs = "");
  // "<" Tag "/>".
  void TagSingle(std::string_view Tag);
  void CDataBegin() { Write("<![CDATA["); }
  void CDataEnd() { Write("]]>"); }
  void CommentBegin() { Write("<!-- "); }
  void CommentEnd() { Write(" -->"); }

 private:
  void Flush();

  TOutputFile StreamFILE;
  // StreamXML: what is written but not yet in the file.
  std::string fBuffer;
};

}  // namespace quarvel
