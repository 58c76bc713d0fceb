// Text files in the working folder.
//
// Names typed by the user are file names in the working folder and nothing
// else: a name holding a path separator, a drive colon, a control character,
// or one that is "." or ".." is refused with "Bad file name", so no typed name
// reaches outside the working folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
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

// A file opened for reading, and only a regular file: a folder, a FIFO, a
// device or a socket behind a name is refused before anything waits on it (a
// FIFO with no writer would hold open() or read() for ever).
class ReadableFile {
 public:
  // Throws SystemError: File not found, Path/File access error (a folder, no
  // permission), Bad file name (anything else that is not a regular file).
  explicit ReadableFile(const std::filesystem::path& path);
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  // Up to `count` bytes into `into`; 0 at the end. Throws SystemError.
  std::size_t read(char* into, std::size_t count);
  // The whole rest of the file.
  std::string read_all();
  std::uintmax_t size() const { return size_; }  // the size when opened
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::uintmax_t size_ = 0;
};

// Where a file of that name is read from: the working folder, or with
// `shipped_fallback`, when the working folder lacks it, the first of
// shipped_data_dirs() that holds it (the name as it is when none does).
// Throws SystemError(kBadFileName) unless `name` is a plain file name.
std::filesystem::path data_file_path(std::string_view name, bool shipped_fallback);

// Reads the items of a text file: texts and numbers separated by commas and
// line ends (blanks also end a number); byte 26 ends the file. The file is read
// in blocks as the items are taken, so a large file costs no more memory than
// its longest item.
class ItemReader {
 public:
  // Opens `name` in the working folder; with `shipped_fallback`, a name that the
  // working folder lacks is looked for in shipped_data_dirs(). Throws
  // SystemError: Bad file name, File not found, Path/File access error.
  explicit ItemReader(std::string_view name, bool shipped_fallback = false);
  // Reads from the given bytes (for tests and for files already read).
  static ItemReader from_bytes(std::string bytes);
  // Reads a file named by a path given on the command line (not typed at a
  // prompt, so any folder is allowed). Throws SystemError: File not found, ...
  static ItemReader from_path(const std::filesystem::path& path);

  // A text item: quoted (the text between the quotes, commas included) or bare
  // (up to the next comma or line end, outer blanks removed). Throws
  // SystemError(kInputPastEnd) when the file has ended.
  std::string read_text();
  // A number item. Throws kInputPastEnd at the end of the file and
  // kTypeMismatch when the item is not a number.
  Real read_number();
  // True when only blanks and line ends are left before the end of the file.
  bool at_end();
  // The size of the file as opened (of the bytes, for from_bytes).
  std::uintmax_t file_size() const;

 private:
  ItemReader() = default;
  int peek();
  void skip_blanks();
  void skip_separator();
  bool refill();

  std::unique_ptr<ReadableFile> file_;  // none once the bytes are all in block_
  std::string block_;                   // the bytes read and not yet taken
  std::size_t pos_ = 0;                 // the next byte in block_
  std::uintmax_t size_ = 0;
};

// Parses one whole number item as typed or read: optional blanks, sign,
// digits with an optional decimal point, optional exponent (E or D), blanks.
// Returns false when the text is not exactly one number or is out of the
// single-precision range.
bool parse_number(std::string_view text, Real& value);

// How an output is written, by what stands at its name (not following a
// symbolic link there). Nothing, a regular file or a symbolic link: a new file
// is renamed over the name; a link is replaced, never followed, so that a save
// writes nothing outside the folder it names. A character device (/dev/null,
// a terminal): written straight into, as the user means by naming it.
// Anything else is refused, never replaced and never waited on: a folder, a
// FIFO (it would hold the program until a reader came), a socket, a block
// device.
enum class OutputTarget { kReplaced, kWrittenThrough };
// Throws SystemError: Path/File access error for a folder, Bad file name for
// a FIFO, a socket or a block device, each naming what it is.
OutputTarget output_target(const std::filesystem::path& path);
// The same for a file of type `mode` (st_mode) found at `path`.
OutputTarget output_target_of_mode(unsigned mode, const std::filesystem::path& path);

// A file that a run writes as it goes (the probes' time series), in whole
// lines. Created afresh: a regular file of that name is emptied (a symbolic
// link is followed, so a link to a file gets the series), a character device
// is written into, and anything else is refused as output_target() refuses
// it, without waiting on a FIFO.
class SeriesFile {
 public:
  // Throws SystemError (Path/File access error, Bad file name, Disk full, ...).
  explicit SeriesFile(const std::filesystem::path& path);
  ~SeriesFile();
  // Throws what the constructor would, leaving a file already there as it is
  // (a missing one is created empty).
  static void check(const std::filesystem::path& path);
  SeriesFile(const SeriesFile&) = delete;
  SeriesFile& operator=(const SeriesFile&) = delete;

  // Appends whole lines straight to the file. Throws SystemError when they
  // cannot all be written; a regular file is then cut back to the lines
  // before them, so that it never ends in half a line.
  void append(std::string_view lines);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool regular_ = false;
  std::uintmax_t length_ = 0;  // the bytes of the whole lines written
};

// Writes a text file so that a failure never destroys the file it replaces:
// the bytes go to a temporary file in the same folder, which commit() makes
// durable and renames over the target. Line ends are CR LF. Throws SystemError
// (Bad file name, Disk full, Path/File access error).
//
// An interrupted save leaves no temporary file behind. Where the folder's file
// system allows, the temporary file has no name at all until commit() links it
// in, so not even kill -9 can leave one; elsewhere it is the hidden file
// .NAME.XXXXXX, removed by the destructor and, on SIGTERM, SIGINT and SIGHUP,
// by the signal handler before the signal takes its usual course. One that
// kill -9 left is removed by the next save of the same file (it is held
// locked while it is written, so a save still running keeps its own). A
// signal that a handler of the program's own takes (a batch run stops after
// its cycle) does not end the program, so the save goes on and lands.
//
// What stands at the target's name decides as output_target() says: a
// character device is written straight into, with no temporary file and no
// rename; a folder, a FIFO, a socket or a block device is refused by the
// constructor.
class SafeFileWriter {
 public:
  enum class Temporary {
    kUnnamedWhereSupported,  // nameless where the file system allows, else named
    kNamed,                  // always the named file (the fallback's own path, for tests)
  };
  explicit SafeFileWriter(std::string_view name,
                          Temporary temporary = Temporary::kUnnamedWhereSupported);
  // The same for a plain file name in another folder (one given on the
  // command line: the export folder, the restart file of a batch run).
  SafeFileWriter(const std::filesystem::path& folder, std::string_view name,
                 Temporary temporary = Temporary::kUnnamedWhereSupported);
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  void write(std::string_view bytes);
  void write_line(std::string_view bytes);  // bytes, then CR LF
  // All that commit() does but the rename: the bytes reach the disk (where a
  // full disk fails) and the file is closed. For files that must land
  // together: prepare() each, then commit() each.
  void prepare();
  // Renames the file into place (after prepare(), unless it was called).
  void commit();
  // The name the temporary file has while it is written; empty when it has none.
  const std::filesystem::path& temporary_name() const { return temp_; }

 private:
  [[noreturn]] void fail(int err);
  void open_device();
  void name_temporary(const std::string& name);
  void drop_temporary_name();
  std::filesystem::path in_folder(const std::string& file) const;

  std::filesystem::path folder_;  // empty: the current folder
  std::string name_;              // the file's own name in that folder
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
  bool through_ = false;  // written straight into a device at the target
  bool prepared_ = false;
  bool committed_ = false;
};

}  // namespace flowsim
