/*
 * Implements an integer stack and a byte stack on std::vector storage. TStack keeps HeapPtr as the
 * top of Heap: Push copies bytes in, growing Heap by at least Delta, and Pop moves HeapPtr down
 * and copies out, so callers pop records in reverse push order with the sizes they pushed. Faults
 * in use raise ENotifyException.
 */
#include "foundation/stacks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace quarvel {

namespace {

// Destructors cannot throw: a broken invariant there is written out and the program goes on.
void Report_Destroy_Error(const std::string& message, int line) {
  std::fprintf(stderr, "Assertion failed: %s (stacks, line %d)\n", message.c_str(), line);
}

}  // namespace

// A delta below 1 becomes 1, so a full stack always gains room.
TIStack::TIStack(int32_t ADelta) : Delta(ADelta < 1 ? 1 : ADelta) {}

TIStack::~TIStack() {
  if (!fItems.empty())
    Report_Destroy_Error(Format("TIStack.Count not 0 (%d)", {Count()}), __LINE__);
}

void TIStack::Push(int32_t i) {
  // Reserving by Delta replaces the vector's own growth: with Delta 10, capacity reaches at least
  // 10, then 20, then 30.
  if (fItems.size() == fItems.capacity()) fItems.reserve(fItems.capacity() + Delta);
  fItems.push_back(i);
}

int32_t TIStack::Pop() {
  if (fItems.empty()) throw ENotifyException("Stack under flow");
  const int32_t value = fItems.back();
  fItems.pop_back();
  return value;
}

TStack::TStack(int32_t ADelta) : Delta(ADelta < 1 ? 1 : ADelta) {}

TStack::~TStack() {
  if (HeapPtr != 0) Report_Destroy_Error(Format("Stack.HeapPtr not 0 (%d)", {HeapPtr}), __LINE__);
}

void TStack::Push(const void* X, int32_t Cnt) {
  Assert(Cnt >= 0 && (X != nullptr || Cnt == 0), "TStack.Push: invalid byte count", "stacks",
         __LINE__);
  // Example: HeapSize 64, HeapPtr 60, Cnt 10, Delta 64 grows by max(64, 10) = 64 bytes to 128.
  if (static_cast<int64_t>(HeapPtr) + Cnt > HeapSize()) {
    const int32_t grow = std::max(Delta, Cnt);
    // Sizes are reported and kept as 32-bit numbers; a heap beyond that is a failed growth.
    bool grown = static_cast<int64_t>(HeapSize()) + grow <= std::numeric_limits<int32_t>::max();
    if (grown) {
      try {
        // A failed resize leaves Heap unchanged and becomes the overflow exception below.
        Heap.resize(Heap.size() + static_cast<size_t>(grow));
      } catch (const std::bad_alloc&) {
        grown = false;
      } catch (const std::length_error&) {
        grown = false;
      }
    }
    if (!grown)
      throw ENotifyException(
          Format("Stack overflow, could not allocate additional %d bytes to Stack of %d bytes "
                 "(XR#105)",
                 {grow, HeapSize()}));
  }
  // Zero bytes skip memcpy, so X may be null then.
  if (Cnt > 0) std::memcpy(Heap.data() + HeapPtr, X, static_cast<size_t>(Cnt));
  HeapPtr += Cnt;
}

void TStack::Check_Underflow(int32_t Cnt, int tag) const {
  Assert(Cnt >= 0, "TStack.Pop: negative byte count", "stacks", __LINE__);
  if (Cnt > HeapPtr)
    throw ENotifyException(
        Format("Stack underflow: requested bytes: %d, stacked bytes: %d, available bytes: %d "
               "(XR#%d)",
               {Cnt, HeapPtr, HeapSize(), tag}));
}

void TStack::Pop(void* X, int32_t Cnt) {
  Check_Underflow(Cnt, 80);
  HeapPtr -= Cnt;
  if (Cnt > 0) std::memcpy(X, Heap.data() + HeapPtr, static_cast<size_t>(Cnt));
}

const uint8_t* TStack::Pop(int32_t Cnt) {
  Check_Underflow(Cnt, 92);
  HeapPtr -= Cnt;
  return Heap.data() + HeapPtr;
}

void TStack::Recycle() {
  // Keeps exactly HeapPtr bytes, so the next Push must grow again.
  Heap.resize(static_cast<size_t>(HeapPtr));
  Heap.shrink_to_fit();
}

TIStack& Program_Int_Stack() {
  // Built on first use and destroyed at exit, where a non-empty stack is reported.
  static TIStack stack(10);
  return stack;
}

TStack& Program_Byte_Stack() {
  static TStack stack(64);
  return stack;
}

}  // namespace quarvel
