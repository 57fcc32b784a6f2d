// The handles of one libyal image and its parent images, child first, with the library's last
// error: freed together, child before parent, whatever state opening left them in.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/libyal_stream.h"

namespace quarvel {

template <typename Handle, typename Error, int (*Close)(Handle*, Error**),
          int (*Free)(Handle**, Error**), int (*Print)(Error*, char*, size_t),
          void (*Free_Error)(Error**)>
struct TLibyalChain {
  TLibyalChain() = default;
  TLibyalChain(const TLibyalChain&) = delete;
  TLibyalChain& operator=(const TLibyalChain&) = delete;
  ~TLibyalChain() {
    for (auto& [handle, opened] : Chain) {
      if (opened) Close(handle, nullptr);
      Free(&handle, nullptr);
    }
    if (LastError) Free_Error(&LastError);
  }

  // The image itself, the last one opened, and the one opened before it (the child of Last).
  Handle* Top() const { return Chain.front().first; }
  Handle* Last() const { return Chain.back().first; }
  Handle* Child_Of_Last() const { return Chain[Chain.size() - 2].first; }
  // Takes a new handle (not yet open) into the chain; Opened() once it is open.
  void Add(Handle* H) { Chain.emplace_back(H, false); }
  void Opened() { Chain.back().second = true; }

  // The library's words for the last failure, which is freed.
  std::string Error_Text() { return Take_Library_Error(LastError, Print, Free_Error); }

  // Makes a handle with Init, keeps it in the chain and opens Name read-only with Open; false
  // when that fails, the reason in LastError.
  bool Open_Next(int (*Init)(Handle**, Error**), int (*Open)(Handle*, const char*, int, Error**),
                 const std::string& Name, int ReadFlags) {
    Handle* handle = nullptr;
    if (Init(&handle, &LastError) != 1) return false;
    Add(handle);
    if (Open(handle, Name.c_str(), ReadFlags, &LastError) != 1) return false;
    Opened();
    return true;
  }

  // Makes the image opened last the parent of the one before with Set_Parent; false when the
  // library refuses, the reason in LastError.
  bool Link_Last(int (*Set_Parent)(Handle*, Handle*, Error**)) {
    return Set_Parent(Child_Of_Last(), Last(), &LastError) == 1;
  }

  // For facts the details can do without: a failure's error is dropped.
  void Optional(int Result) {
    if (Result != 1 && LastError) Free_Error(&LastError);
  }

  // Reads Count bytes at Offset of the image with Read_At; the bytes read (at most Count), or
  // -1 when the library failed, the reason in LastError.
  int64_t Read(ssize_t (*Read_At)(Handle*, void*, size_t, off64_t, Error**), uint8_t* Buffer,
               int64_t Count, int64_t Offset) {
    const ssize_t got = Read_At(Top(), Buffer, static_cast<size_t>(Count), Offset, &LastError);
    return got < 0 ? -1 : std::min<int64_t>(got, Count);
  }

  // Whether the library's Check finds its format's signature in the file.
  static bool Has_Signature(int (*Check)(const char*, Error**), const std::string& Name) {
    Error* error = nullptr;
    const int result = Check(Name.c_str(), &error);
    if (error) Free_Error(&error);
    return result == 1;
  }

  std::vector<std::pair<Handle*, bool>> Chain;
  Error* LastError = nullptr;
};

}  // namespace quarvel
