// The program's exception hierarchy. Every exception records the call stack at the point where
// it was created, so the error dialog can show where a failure came from. Only the return
// addresses are taken then; they are named when the stack is first asked for, since naming
// costs far more than the capture and most exceptions (a hostile file's clear error) are caught
// without their stack ever being shown.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace quarvel {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  ~Exception() override;

  const char* what() const noexcept override { return fMessage.c_str(); }
  const std::string& Message() const { return fMessage; }
  void Set_Message(std::string message) { fMessage = std::move(message); }
  // Call stack at construction, one frame per line, innermost first.
  const std::vector<std::string>& Stack() const;
  // The class name as the friendly-name table knows it ("ENotifyException", ...).
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string fMessage;
  std::vector<void*> fFrames;
  // Filled from fFrames by the first call of Stack().
  mutable std::vector<std::string> fStack;
  mutable bool fNamed = false;
};

// Declares an exception class that only differs from its base by name.
#define QUARVEL_DECLARE_EXCEPTION(Name, Base)                \
  class Name : public Base {                                 \
   public:                                                   \
    using Base::Base;                                        \
    const char* ClassName() const override { return #Name; } \
  }

// The program's own detected errors; the message ends in a location tag " (XR#n)".
QUARVEL_DECLARE_EXCEPTION(ENotifyException, Exception);
// Silent abort: ends the current operation and is never shown.
QUARVEL_DECLARE_EXCEPTION(EAbort, Exception);
// A broken internal invariant.
QUARVEL_DECLARE_EXCEPTION(EAssertionFailed, Exception);
// A value outside the range of its destination, and integer overflow.
QUARVEL_DECLARE_EXCEPTION(ERangeError, Exception);
QUARVEL_DECLARE_EXCEPTION(EIntOverflow, Exception);
QUARVEL_DECLARE_EXCEPTION(EConvertError, Exception);
QUARVEL_DECLARE_EXCEPTION(EListError, Exception);
QUARVEL_DECLARE_EXCEPTION(EOutOfMemory, Exception);
QUARVEL_DECLARE_EXCEPTION(ENotImplemented, Exception);
QUARVEL_DECLARE_EXCEPTION(EStreamError, Exception);
QUARVEL_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
QUARVEL_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
QUARVEL_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
QUARVEL_DECLARE_EXCEPTION(EReadError, EStreamError);
QUARVEL_DECLARE_EXCEPTION(EWriteError, EStreamError);

// An error that carries an operating-system or file error number.
class ECodedError : public Exception {
 public:
  ECodedError(std::string message, int32_t error_code)
      : Exception(std::move(message)), ErrorCode(error_code) {}
  int32_t ErrorCode;
};

class EInOutError : public ECodedError {
 public:
  using ECodedError::ECodedError;
  const char* ClassName() const override { return "EInOutError"; }
};

class EOSError : public ECodedError {
 public:
  using ECodedError::ECodedError;
  const char* ClassName() const override { return "EOSError"; }
};

// Throws EAssertionFailed with "Message (unit, line n)" — the form programming errors take.
[[noreturn]] void Assertion_Failure(const std::string& message, const char* unit, int line);

// Checks an internal invariant; on failure throws EAssertionFailed naming the unit and line.
// The message is a plain literal so a passing check costs nothing on a hot path.
inline void Assert(bool condition, const char* message, const char* unit, int line) {
  if (!condition) Assertion_Failure(message, unit, line);
}

}  // namespace quarvel
