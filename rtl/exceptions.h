// The runtime's exception family.
//
// Every error the module raises on purpose is an `Exception` (or one of its descendants) carrying
// a fixed, user-facing message. `what()` and `Message()` return the same UTF-8 text.
//
//   Exception        a business rule failed; the message is shown to the user as it stands
//   EAbort           a silent cancel: callers that show messages must not show this one
//   EConvertError    a text or value could not be converted (StrToInt, Variant conversions,
//                    Format with an incompatible argument, StrToDate ...)
//   EDatabaseError   a data access error; the message is the server's text
//   ERegExError      a regular expression failed to compile or to run (regex.h)
#pragma once

#include <exception>
#include <string>

namespace zn {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override = default;

  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class EAbort : public Exception {
 public:
  using Exception::Exception;
  EAbort() : Exception("Operation aborted") {}
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

class ERegExError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EAbort with the message "Operation aborted" (the desktop runtime's silent exception).
[[noreturn]] void Abort();

}  // namespace zn
