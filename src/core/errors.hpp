// The system's error table, and the one error type that carries an entry.
//
// A failing platform operation throws SystemError. It is caught where the
// program can recover (the load and save prompts, the restart question, the
// command menu, the printer); what nobody recovers from reaches main, which
// writes the report and exits with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace flowsim {

enum class ErrorCode {
  kFileNotFound,
  kInputPastEnd,
  kBadFileName,
  kDiskFull,
  kDeviceTimeout,
  kOutOfPaper,
  kSubscriptOutOfRange,
  kIllegalFunctionCall,
  kOutOfMemory,
  kPathFileAccessError,
  kDeviceIOError,
  kTypeMismatch,
  kFontMissing,
};

inline const char* error_message(ErrorCode code) {
  switch (code) {
    case ErrorCode::kFileNotFound:
      return "File not found";
    case ErrorCode::kInputPastEnd:
      return "Input past end of file";
    case ErrorCode::kBadFileName:
      return "Bad file name";
    case ErrorCode::kDiskFull:
      return "Disk full";
    case ErrorCode::kDeviceTimeout:
      return "Device timeout";
    case ErrorCode::kOutOfPaper:
      return "Out of paper";
    case ErrorCode::kSubscriptOutOfRange:
      return "Subscript out of range";
    case ErrorCode::kIllegalFunctionCall:
      return "Illegal function call";
    case ErrorCode::kOutOfMemory:
      return "Out of memory";
    case ErrorCode::kPathFileAccessError:
      return "Path/File access error";
    case ErrorCode::kDeviceIOError:
      return "Device I/O error";
    case ErrorCode::kTypeMismatch:
      return "Type mismatch";
    case ErrorCode::kFontMissing:
      return "Console font not found";
  }
  return "Unprintable error";
}

class SystemError : public std::runtime_error {
 public:
  explicit SystemError(ErrorCode code, const std::string& detail = {})
      : std::runtime_error(detail.empty() ? error_message(code)
                                          : std::string(error_message(code)) + ": " + detail),
        code_(code) {}
  ErrorCode code() const { return code_; }
  // The table's message alone, as the screens show it.
  const char* message() const { return error_message(code_); }

 private:
  ErrorCode code_;
};

// The program leaves through main with this status: the command End (0), a
// closed window, or a key script that ran out while the program waited (3).
struct ProgramExit {
  int status;
  std::string message;  // written to standard error when not empty
};

}  // namespace flowsim
