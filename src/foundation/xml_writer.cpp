/*
 * Buffers text in memory and passes it to the output file in large blocks. Every tag and text
 * operation ends in Write, which appends to fBuffer and calls Flush once the buffer holds at least
 * kBufferSize bytes. Flush empties the buffer before writing, so a failed write is reported once.
 * Close flushes, then closes the file even when the flush throws. The destructor calls Close and
 * swallows its errors.
 */
#include "foundation/xml_writer.h"

#include "foundation/exceptions.h"
#include "foundation/xml_escape.h"

namespace quarvel {

namespace {

// Flushing starts at this size, not at exact blocks: 60 KiB buffered plus a 10 KiB Write sends 70
// KiB in one call.
constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

TXMLWriter::TXMLWriter(const std::string& FileName, const TProtectedFiles& Protected)
    : StreamFILE(FileName, Protected) {
  // Capacity for one full block, so the first block fills without reallocating.
  fBuffer.reserve(kBufferSize);
}

TXMLWriter::~TXMLWriter() {
  try {
    Close();
  } catch (const Exception&) {
    // A destructor cannot report; Close is there for callers who want to know.
  }
}

void TXMLWriter::Flush() {
  if (fBuffer.empty()) return;
  // Emptied first: a failed write is reported once and not repeated by the destructor.
  const std::string pending = std::move(fBuffer);
  // A moved-from string is left in an unspecified state, so clear makes it certainly empty before
  // the write that may throw.
  fBuffer.clear();
  StreamFILE.Write(pending.data(), pending.size());
}

void TXMLWriter::Close() {
  // A file whose handle is already negative gets no flush attempt.
  if (StreamFILE.Handle() < 0) return;
  try {
    Flush();
  } catch (const Exception&) {
    // The handle is released even when the flush failed, and the error still reaches the caller.
    StreamFILE.Close();
    throw;
  }
  StreamFILE.Close();
}

void TXMLWriter::Write(std::string_view s) {
  if (s.empty()) return;
  // The empty check comes first, so writing an empty string succeeds even on a closed file.
  if (StreamFILE.Handle() < 0) throw EWriteError("Stream write error");
  fBuffer += s;
  if (fBuffer.size() >= kBufferSize) Flush();
}

void TXMLWriter::WriteLine(std::string_view s) {
  Write(s);
  Write("\r\n");
}

void TXMLWriter::EscWrite(std::string_view s) {
  Write(Xml_Escape(s));
}

void TXMLWriter::EscWriteLine(std::string_view s) {
  WriteLine(Xml_Escape(s));
}

void TXMLWriter::TagBegin(std::string_view Tag) {
  Write("<");
  Write(Tag);
  Write(">");
}

void TXMLWriter::TagBegin(std::string_view Tag, const std::vector<std::string>& Attr) {
  // Attr alternates names and values.
  Assert(Attr.size() % 2 == 0, "TXMLWriter.TagBegin: odd number of attribute strings", "xml_writer",
         __LINE__);
  Write("<");
  Write(Tag);
  for (size_t i = 0; i < Attr.size(); i += 2) {
    Write(" ");
    Write(Attr[i]);
    Write("=\"");
    // Only the value is escaped; the attribute name is written as given.
    EscWrite(Attr[i + 1]);
    Write("\"");
  }
  Write(">");
}

void TXMLWriter::TagEnd(std::string_view Tag) {
  Write("</");
  Write(Tag);
  Write(">");
}

void TXMLWriter::TagLine(std::string_view Tag, std::string_view Content, std::string_view Attribs) {
  Write("<");
  Write(Tag);
  if (!Attribs.empty()) {
    Write(" ");
    Write(Attribs);
  }
  Write(">");
  Write(Content);
  TagEnd(Tag);
  Write("\r\n");
}

void TXMLWriter::EscTagLine(std::string_view Tag, std::string_view Content,
                            std::string_view Attribs) {
  TagLine(Tag, Xml_Escape(Content), Attribs);
}

void TXMLWriter::TagSingle(std::string_view Tag) {
  Write("<");
  Write(Tag);
  // TXmlReader reads this as a start tag followed at once by its end tag.
  Write("/>");
}

}  // namespace quarvel
