#include "foundation/exceptions.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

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
