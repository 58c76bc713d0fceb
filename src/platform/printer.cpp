#include "platform/printer.hpp"

#include "core/errors.hpp"

namespace flowsim {

Printer::~Printer() {
  if (file_ != nullptr)
    std::fclose(file_);
}

void Printer::write(std::string_view bytes) {
  if (file_ == nullptr) {
    // Opened for appending, like paper that goes on from where it stopped.
    file_ = std::fopen(path_.c_str(), "ab");
    if (file_ == nullptr)
      throw SystemError(ErrorCode::kDeviceTimeout, path_.string());
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
    throw SystemError(ErrorCode::kDeviceTimeout, path_.string());
  for (char c : bytes) {
    if (c == '\r' || c == '\n')
      column_ = 1;
    else
      ++column_;
  }
}

void Printer::write_line(std::string_view bytes) {
  std::string line(bytes);
  line += "\r\n";
  write(line);
}

void Printer::tab(int column) {
  if (column > column_)
    write(std::string(static_cast<std::size_t>(column - column_), ' '));
}

}  // namespace flowsim
