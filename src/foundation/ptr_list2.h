// TPtrList2<T>: the program's list of pointers, the pointer-wide sibling of TList2 over the same
// slot list. The list never owns what its slots point at; the operations below free it when the
// caller decides the list is the owner. Objects are freed with delete as T, memory blocks with
// std::free (so FreeMem_Items suits only blocks from std::malloc and types without destructors).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#include "foundation/format.h"
#include "foundation/slot_list.h"

namespace quarvel {

template <class T>
class TPtrList2 : public TSlotList<T*> {
  using Base = TSlotList<T*>;

 public:
  TPtrList2() = default;
  const char* ClassName() const override { return "TPtrList2"; }

  // Removes the slot, then frees its object. The slot goes first so an object whose destructor
  // removes itself from this list cannot make the list delete a neighbour.
  void DeleteWithObject(int Idx) requires(!std::is_void_v<T>) {
    T* object = this->Get(Idx);
    this->Delete(Idx);
    delete object;
  }
  // Frees the object of every non-empty slot and clears the slot (before the object goes).
  void Finish_Items() requires(!std::is_void_v<T>) {
    for (int i = 0; i < this->Count(); ++i) {
      T* object = this->Slots()[i];
      if (!object) continue;
      this->Slots()[i] = nullptr;
      delete object;
    }
  }
  // Frees the memory block of every non-empty slot and clears the slot.
  void FreeMem_Items() requires(std::is_void_v<T> || std::is_trivially_destructible_v<T>) {
    for (int i = 0; i < this->Count(); ++i) {
      void* block = const_cast<std::remove_cv_t<T>*>(this->Slots()[i]);
      this->Slots()[i] = nullptr;
      std::free(block);
    }
  }
  // FreeMem_Items, then frees the list and clears the reference; nothing for a missing list.
  static void FreeMem_and_Finish(std::unique_ptr<TPtrList2>& L) requires(
      std::is_void_v<T> || std::is_trivially_destructible_v<T>) {
    if (!L) return;
    L->FreeMem_Items();
    L.reset();
  }

  void AppendFrom(const TPtrList2& FromList) { this->Append_Slots(FromList, FromList.Count()); }
  std::unique_ptr<TPtrList2> GetClone() const {
    auto clone = std::make_unique<TPtrList2>();
    clone->AppendFrom(*this);
    return clone;
  }

  // "TPtrList2 (2): 7F001000 7F001040" — addresses always in hexadecimal, the count as Hex says.
  std::string GetInfoItems(bool Hex, int MaxItems) const {
    std::string text =
        std::string(ClassName()) + " (" + Format(Hex ? "%x" : "%d", {this->Count()}) + "):";
    const int shown = std::clamp(MaxItems, 0, this->Count());
    for (int i = 0; i < shown; ++i)
      text += Format(" %x", {reinterpret_cast<uintptr_t>(this->Slots()[i])});
    if (shown < this->Count()) text += Format("...(%d more)...", {this->Count() - shown});
    return text;
  }
};

}  // namespace quarvel
