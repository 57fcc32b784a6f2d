// Fragment files of multi-file images: how the files after the first are named, and the
// questions asked while fragments are created or looked for (missing folder, full disk,
// where a fragment went).
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

// Path parts as the program treats them: the folder keeps its trailing "/", the extension
// starts at the last "." of the name part and includes it.
std::string Extract_File_Path(const std::string& FileName);
std::string Extract_File_Name(const std::string& FileName);
std::string Extract_File_Ext(const std::string& FileName);
// FileName with its extension replaced by Ext (which brings its own "."), or Ext appended when
// there is none.
std::string Change_File_Ext(const std::string& FileName, const std::string& Ext);
// A file (not a folder) of that name is there.
bool File_Exists(const std::string& FileName);

// The name of fragment n (n >= 1): PrevName, the name of fragment n-1, with the extension
// ".001" to ".999", then from fragment 1000 on a base-36 count that starts at ".A00" (".ZZZ"
// is fragment 34695, later ones take four digits). Deriving from the predecessor keeps a
// fragment the user found under another name in charge of the names after it.
std::string Segment_File_Name(const std::string& PrevName, int64_t n);

// Offers to create a missing folder. False when the user cancels; Ignore goes on without it.
bool Ensure_Directory(const std::string& Path);

// Whether Needed bytes fit on the file system of FileName's folder (counting the bytes the
// file already takes there). When they do not, the user may choose another name (FileName
// changes), go on anyway, or cancel (false). A folder whose free space cannot be read passes.
bool Check_Free_Space(std::string& FileName, int64_t Needed);

// File dialogs for a fragment: where to save it, and where a missing one is. True with the
// chosen name in FileName; false, FileName unchanged, when the user cancels.
bool Ask_Save_Segment_Name(std::string& FileName);
bool Ask_Select_Segment(std::string& FileName);

// Opens an existing regular file with the access part of Mode (see stream64.h) and never
// creates one; -1 with the system's error number in error otherwise.
int Open_Segment_File(const std::string& name, uint16_t mode, int& error);
// Makes a new, empty file (an existing one of that name is emptied); true on success.
bool Create_Segment_File(const std::string& name);

// Size of an open file, 0 when it cannot be read.
int64_t Handle_File_Size(int h);

}  // namespace quarvel
