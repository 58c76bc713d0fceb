// Text files in the working folder.
//
// Names typed by the user are file names in the working folder and nothing
// else: a name holding a path separator, a drive colon, a control character,
// or one that is "." or ".." is refused with "Bad file name", so no typed name
// reaches outside the working folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.hpp"

namespace flowsim {

// Throws SystemError(kBadFileName) unless `name` is a plain file name.
void check_file_name(std::string_view name);

// The folders searched for a shipped setup file that the working folder lacks:
// the installed data folder, then the source tree's data folder.
std::vector<std::filesystem::path> shipped_data_dirs();

// Where a file of that name is read from: the working folder, or with
// `shipped_fallback`, when the working folder lacks it, the first of
// shipped_data_dirs() that holds it (the name as it is when none does).
// Throws SystemError(kBadFileName) unless `name` is a plain file name.
std::filesystem::path data_file_path(std::string_view name, bool shipped_fallback);

// Reads the items of a text file: texts and numbers separated by commas and
// line ends (blanks also end a number); byte 26 ends the file.
class ItemReader {
 public:
  // Opens `name` in the working folder; with `shipped_fallback`, a name that the
  // working folder lacks is looked for in shipped_data_dirs(). Throws
  // SystemError: Bad file name, File not found.
  explicit ItemReader(std::string_view name, bool shipped_fallback = false);
  // Reads from the given bytes (for tests and for files already read).
  static ItemReader from_bytes(std::string bytes);

  // A text item: quoted (the text between the quotes, commas included) or bare
  // (up to the next comma or line end, outer blanks removed). Throws
  // SystemError(kInputPastEnd) when the file has ended.
  std::string read_text();
  // A number item. Throws kInputPastEnd at the end of the file and
  // kTypeMismatch when the item is not a number.
  Real read_number();
  // True when only blanks and line ends are left before the end of the file.
  bool at_end();

 private:
  ItemReader() = default;
  int peek() const;
  void skip_blanks();
  void skip_separator();

  std::string bytes_;
  std::size_t pos_ = 0;
};

// Parses one whole number item as typed or read: optional blanks, sign,
// digits with an optional decimal point, optional exponent (E or D), blanks.
// Returns false when the text is not exactly one number or is out of the
// single-precision range.
bool parse_number(std::string_view text, Real& value);

// Writes a text file so that a failure never destroys the file it replaces:
// the bytes go to a temporary file in the same folder, which commit() renames
// over the target. Line ends are CR LF. Throws SystemError (Bad file name,
// Disk full, Path/File access error).
class SafeFileWriter {
 public:
  explicit SafeFileWriter(std::string_view name);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  void write(std::string_view bytes);
  void write_line(std::string_view bytes);  // bytes, then CR LF
  void commit();

 private:
  void fail(int err);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace flowsim
