/*
 * Tests TIStack, which pushes and pops 32-bit integers and grows its capacity in steps of Delta,
 * and TStack, which pushes raw byte records onto a heap and pops them back by size. Misuse throws
 * ENotifyException with a message naming the sizes involved, and a failed pop or push leaves
 * HeapPtr unchanged. Destroying a non-empty stack only writes a report to stderr.
 * Program_Int_Stack and Program_Byte_Stack each return a single shared instance.
 */
#include "foundation/stacks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using ::testing::ThrowsMessage;

TEST(IStack, LastInFirstOutGrowingByDelta) {
  // With Delta 10 the capacity stays 10 through the tenth push, becomes 20 at the eleventh and
  // reaches 30 by the twenty-fifth.
  TIStack stack(10);
  std::vector<int32_t> capacities;
  for (int32_t i = 1; i <= 25; ++i) {
    stack.Push(i * 3);
    capacities.push_back(stack.Capacity());
  }
  EXPECT_EQ(10, capacities[0]);
  EXPECT_EQ(10, capacities[9]);
  EXPECT_EQ(20, capacities[10]);
  EXPECT_EQ(30, capacities[24]);
  for (int32_t i = 25; i >= 1; --i) EXPECT_EQ(i * 3, stack.Pop());
  EXPECT_THAT([&] { stack.Pop(); }, ThrowsMessage<ENotifyException>("Stack under flow"));
}

TEST(ByteStack, RecordsComeBackInReverseOrder) {
  TStack stack(64);
  const int32_t number = 0x12345678;
  const double value = 2.5;
  const char text[] = "cursor";
  stack.Push(&number, sizeof number);
  stack.Push(&value, sizeof value);
  stack.Push(text, sizeof text);
  // HeapPtr grows by exactly the record sizes, 4 + 8 + 7 = 19, with no length stored. Records must
  // therefore be popped with the same sizes in reverse order.
  EXPECT_EQ(static_cast<int32_t>(sizeof number + sizeof value + sizeof text), stack.HeapPtr);

  EXPECT_STREQ("cursor", reinterpret_cast<const char*>(stack.Pop(sizeof text)));
  double value_back = 0;
  stack.Pop(&value_back, sizeof value_back);
  EXPECT_EQ(value, value_back);
  int32_t number_back = 0;
  stack.Pop(&number_back, sizeof number_back);
  EXPECT_EQ(number, number_back);
  EXPECT_EQ(0, stack.HeapPtr);
}

TEST(ByteStack, HeapGrowsByAtLeastDeltaAndRecycleShrinksIt) {
  TStack stack(64);
  std::vector<uint8_t> bytes(100, 0xAB);
  stack.Push(bytes.data(), 2);
  EXPECT_EQ(64, stack.HeapSize());
  stack.Push(bytes.data(), 62);
  EXPECT_EQ(64, stack.HeapSize());
  // 2 + 62 bytes fill the first 64. This 100-byte record grows the heap by its own size to 164,
  // and Recycle shrinks it back to 64 once only 64 bytes are in use.
  stack.Push(bytes.data(), 100);  // a record larger than Delta grows the heap by its own size
  EXPECT_EQ(164, stack.HeapSize());
  stack.Pop(100);
  stack.Recycle();
  EXPECT_EQ(64, stack.HeapSize());
  stack.Pop(64);
}

TEST(ByteStack, UnderflowNamesRequestedStackedAndAvailableBytes) {
  TStack stack(64);
  const uint16_t two = 7;
  stack.Push(&two, 2);
  uint32_t four = 0;
  EXPECT_THAT(
      [&] { stack.Pop(&four, 4); },
      ThrowsMessage<ENotifyException>(
          "Stack underflow: requested bytes: 4, stacked bytes: 2, available bytes: 64 (XR#80)"));
  EXPECT_THAT(
      [&] { stack.Pop(4); },
      ThrowsMessage<ENotifyException>(
          "Stack underflow: requested bytes: 4, stacked bytes: 2, available bytes: 64 (XR#92)"));
  // The copying Pop and the pointer Pop report the same sizes but carry different XR tags in their
  // messages.
  EXPECT_EQ(2, stack.HeapPtr);  // a failed pop takes nothing
  stack.Pop(2);
}

TEST(ByteStack, AGrowthBeyond32BitSizesIsAnOverflow) {
  TStack stack(64);
  const uint8_t byte = 1;
  stack.Push(&byte, 1);
  // Growing 64 bytes by INT32_MAX more cannot be expressed in a 32-bit size, so the push throws
  // before anything changes.
  EXPECT_THAT(
      [&] { stack.Push(&byte, INT32_MAX); },
      ThrowsMessage<ENotifyException>(
          "Stack overflow, could not allocate additional 2147483647 bytes to Stack of 64 bytes "
          "(XR#105)"));
  EXPECT_EQ(1, stack.HeapPtr);
  stack.Pop(1);
}

TEST(Stacks, DestroyingANonEmptyStackIsReportedWithoutThrowing) {
  ::testing::internal::CaptureStderr();
  {
    TIStack ints(4);
    ints.Push(1);
    ints.Push(2);
    TStack bytes(8);
    const uint8_t data[3] = {1, 2, 3};
    bytes.Push(data, 3);
  }
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, report.find("TIStack.Count not 0 (2)")) << report;
  EXPECT_NE(std::string::npos, report.find("Stack.HeapPtr not 0 (3)")) << report;
}

TEST(Stacks, ProgramWideInstances) {
  EXPECT_EQ(&Program_Int_Stack(), &Program_Int_Stack());
  EXPECT_EQ(10, Program_Int_Stack().Delta);
  EXPECT_EQ(&Program_Byte_Stack(), &Program_Byte_Stack());
  EXPECT_EQ(64, Program_Byte_Stack().Delta);
}

}  // namespace
}  // namespace quarvel
