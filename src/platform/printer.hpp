// The printer: text and control bytes written unchanged to a file, appended
// to like paper in a printer (by default PRINTER.TXT in the working folder).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace flowsim {

class Printer {
 public:
  explicit Printer(std::filesystem::path path) : path_(std::move(path)) {}
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Writes the bytes as they are. Throws SystemError(kDeviceTimeout) when the
  // file cannot be opened or written.
  void write(std::string_view bytes);
  // Ends the line with CR LF.
  void write_line(std::string_view bytes = {});
  // Writes blanks up to `column` (1-based) of the current line, if it is not there yet.
  void tab(int column);
  int column() const { return column_; }  // 1-based column of the next byte
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  int column_ = 1;
};

}  // namespace flowsim
