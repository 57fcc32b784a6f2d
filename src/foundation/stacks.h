// Two stacks: TIStack of 32-bit integers and TStack of raw bytes (callers push and pop records
// of any size). Both are meant to be empty when they are destroyed; a stack that is not is a
// programming error, reported on stderr because a destructor must not throw.
#pragma once

#include <cstdint>
#include <vector>

namespace quarvel {

class TIStack {
 public:
  // ADelta: capacity growth step (at least 1).
  explicit TIStack(int32_t ADelta);
  ~TIStack();
  TIStack(const TIStack&) = delete;
  TIStack& operator=(const TIStack&) = delete;

  // Grows the capacity by Delta when it is full.
  void Push(int32_t i);
  // The last value pushed; an empty stack raises ENotifyException "Stack under flow".
  int32_t Pop();
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  int32_t Capacity() const { return static_cast<int32_t>(fItems.capacity()); }

  int32_t Delta;

 private:
  std::vector<int32_t> fItems;
};

class TStack {
 public:
  // ADelta: the least number of bytes the heap grows by.
  explicit TStack(int32_t ADelta);
  ~TStack();
  TStack(const TStack&) = delete;
  TStack& operator=(const TStack&) = delete;

  // Copies Cnt bytes from X on top; the heap grows by max(Delta, Cnt) when needed. A growth
  // that fails raises ENotifyException (XR#105).
  void Push(const void* X, int32_t Cnt);
  // Copies the top Cnt bytes to X and removes them; too few bytes raise ENotifyException (XR#80).
  void Pop(void* X, int32_t Cnt);
  // Removes the top Cnt bytes and returns where they are, valid until the next Push or Recycle;
  // too few bytes raise ENotifyException (XR#92).
  const uint8_t* Pop(int32_t Cnt);
  // Shrinks the heap to the bytes in use.
  void Recycle();

  int32_t HeapSize() const { return static_cast<int32_t>(Heap.size()); }

  std::vector<uint8_t> Heap;
  int32_t HeapPtr = 0;  // bytes in use
  int32_t Delta;

 private:
  void Check_Underflow(int32_t Cnt, int tag) const;
};

// The program-wide stacks: integers with Delta 10, bytes with Delta 64.
TIStack& Program_Int_Stack();
TStack& Program_Byte_Stack();

}  // namespace quarvel
