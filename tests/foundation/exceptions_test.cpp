#include "foundation/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {

// Outside the anonymous namespace, so the exported symbol table names it in a stack.
[[gnu::noinline]] void Throw_Read_Error_For_Stack_Test() {
  throw EReadError("deep");
}

namespace {

// The stack is named late, when first asked for: it must still be the stack of the throw, not
// that of the code asking, and asking again gives the same lines.
TEST(Exceptions, StackNamedLaterIsStillTheThrowSite) {
  std::unique_ptr<EReadError> kept;
  try {
    Throw_Read_Error_For_Stack_Test();
  } catch (const EReadError& e) {
    kept = std::make_unique<EReadError>(e);
  }
  ASSERT_TRUE(kept);
  const std::vector<std::string> stack = kept->Stack();
  ASSERT_FALSE(stack.empty());
  EXPECT_TRUE(std::any_of(stack.begin(), stack.end(), [](const std::string& line) {
    return line.find("Throw_Read_Error_For_Stack_Test") != std::string::npos;
  })) << stack.front();
  EXPECT_EQ(stack, kept->Stack());
}

TEST(Exceptions, CarryClassNameMessageAndTheStackOfTheThrowingCall) {
  try {
    throw EFOpenError("cannot open");
  } catch (const Exception& e) {
    EXPECT_STREQ("EFOpenError", e.ClassName());
    EXPECT_EQ("cannot open", e.Message());
    EXPECT_FALSE(e.Stack().empty());
  }
}

TEST(Exceptions, AssertionFailureNamesUnitAndLine) {
  try {
    Assert(false, "FFT: spectrum array too short", "fft", 42);
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ("FFT: spectrum array too short (fft, line 42)", e.Message());
  }
  EXPECT_NO_THROW(Assert(true, "x", "fft", 1));
}

TEST(Exceptions, CodedErrorsKeepTheirCode) {
  const EInOutError io("denied", 5);
  const EOSError os("os", 1117);
  EXPECT_EQ(5, io.ErrorCode);
  EXPECT_EQ(1117, os.ErrorCode);
  EXPECT_STREQ("EInOutError", io.ClassName());
  EXPECT_STREQ("EOSError", os.ClassName());
}

}  // namespace
}  // namespace quarvel
