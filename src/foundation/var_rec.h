// TVarRec: one entry of an open array of values of mixed kinds, as routines that take "tag,
// value, tag, value ..." lists receive them. Each entry knows its kind by the numbers the
// messages of such routines name (VType).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

class TVarRec {
 public:
  enum TVType : int {
    vtInteger = 0,
    vtBoolean = 1,
    vtChar = 2,
    vtExtended = 3,
    vtPointer = 5,
    vtAnsiString = 11,  // an 8-bit string, UTF-8 in this program
    vtInt64 = 16,
    vtUnicodeString = 17,  // UTF-16
  };

  TVarRec(int32_t V) : VType(vtInteger), fInt(V) {}
  TVarRec(uint32_t V) : VType(vtInt64), fInt(V) {}
  TVarRec(long V) : VType(vtInt64), fInt(V) {}
  TVarRec(long long V) : VType(vtInt64), fInt(V) {}
  TVarRec(bool V) : VType(vtBoolean), fInt(V) {}
  TVarRec(char V) : VType(vtChar), fInt(V) {}
  // Kinds no routine of the program takes keep only their kind.
  TVarRec(double) : VType(vtExtended) {}
  TVarRec(const void*) : VType(vtPointer) {}
  TVarRec(const char* V) : VType(vtAnsiString), fText(V) {}
  TVarRec(std::string_view V) : VType(vtAnsiString), fText(V) {}
  TVarRec(const std::string& V) : VType(vtAnsiString), fText(V) {}
  TVarRec(const char16_t* V) : VType(vtUnicodeString), fText16(V) {}
  TVarRec(std::u16string_view V) : VType(vtUnicodeString), fText16(V) {}
  TVarRec(const std::u16string& V) : VType(vtUnicodeString), fText16(V) {}

  const TVType VType;

  bool Is_String() const { return VType == vtAnsiString || VType == vtUnicodeString; }
  bool Is_Integer() const { return VType == vtInteger || VType == vtInt64; }
  int64_t As_Int64() const { return fInt; }
  bool As_Bool() const { return fInt != 0; }
  // A string entry as UTF-8 (an unpaired UTF-16 surrogate becomes U+FFFD); "" for other kinds.
  std::string As_Utf8() const;

 private:
  int64_t fInt = 0;
  std::string_view fText;
  std::u16string_view fText16;
};

}  // namespace quarvel
