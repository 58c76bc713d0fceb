#include "platform/printer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "core/errors.hpp"

namespace flowsim {

Printer::~Printer() {
  if (file_ != nullptr)
    std::fclose(file_);
}

void Printer::write(std::string_view bytes) {
  if (file_ == nullptr) {
    // Opened for appending, like paper that goes on from where it stopped.
    // The open does not wait: a FIFO that nobody reads is a printer that is
    // not ready (ENXIO), reported at once rather than waited on for ever. Once
    // open, the writes are ordinary ones that wait for a slow reader.
    const int fd = ::open(path_.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
      throw SystemError(ErrorCode::kDeviceTimeout, path_.string());
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "ab");
    if (file_ == nullptr) {
      ::close(fd);
      throw SystemError(ErrorCode::kDeviceTimeout, path_.string());
    }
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
