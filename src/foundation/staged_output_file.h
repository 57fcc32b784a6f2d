// An output file that appears under its name only when it is complete. The bytes go to a new
// temporary file beside the chosen name; Commit flushes them to the disk and renames the
// temporary file over the name. A write that fails (no permission, disk full) or a writer that
// stops with an error removes the temporary file, so nothing half-written ever stands under
// the chosen name and an earlier file of that name stays as it was.
//
// The name is checked with the output guard (Check_Output_Name) when the file is made and once
// more right before the rename: a device, FIFO, folder or a file of the drive being shown is
// never written to nor replaced. A name that is a link to a regular file replaces the file the
// link names; the link stays.
#pragma once

#include <cstddef>
#include <string>

#include "foundation/output_file.h"

namespace quarvel {

class TStagedOutputFile {
 public:
  // EFCreateError "Cannot create file "<full path>". <reason>" when the name is refused or the
  // temporary file cannot be made beside it (the system's reason, e.g. "Permission denied").
  TStagedOutputFile(const std::string& FileName, const TProtectedFiles& Protected);
  // Removes the temporary file unless Commit put it in place.
  ~TStagedOutputFile();
  TStagedOutputFile(const TStagedOutputFile&) = delete;
  TStagedOutputFile& operator=(const TStagedOutputFile&) = delete;

  // The open descriptor of the temporary file (for writers that hand it to a library).
  int Handle() const { return fHandle; }
  // All Count bytes, or EWriteError "Cannot write file "<full path>". <the system's reason>".
  void Write(const void* Data, size_t Count);
  // Flushes, closes and renames the temporary file over the chosen name; EWriteError as Write
  // (the temporary file is gone then), or EFCreateError when the name is refused by now.
  void Commit();

 private:
  [[noreturn]] void Fail_Write(int Error);
  void Discard();

  std::string fName;    // as given, for messages
  std::string fTarget;  // where the rename goes: the name, or the file a link names
  std::string fTemp;
  TProtectedFiles fProtected;
  int fHandle = -1;
};

}  // namespace quarvel
