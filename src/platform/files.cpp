#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "core/errors.hpp"

namespace flowsim {
namespace {

ErrorCode error_for_errno(int err) {
  switch (err) {
    case ENOENT:
      return ErrorCode::kFileNotFound;
    case ENOSPC:
    case EDQUOT:
      return ErrorCode::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ErrorCode::kPathFileAccessError;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
    case ENXIO:  // a socket, or a device that is not there
      return ErrorCode::kBadFileName;
    default:
      return ErrorCode::kDeviceIOError;
  }
}

bool is_line_end(int c) {
  return c == '\r' || c == '\n';
}

// Files are read in blocks of this size.
constexpr std::size_t kBlockBytes = 65536;
// The longest number item kept: the number form is at most 15 characters, but
// a number of any length a person or program could mean is still read whole;
// only an item beyond this is taken as no number, without being kept.
constexpr std::size_t kMaxNumberItem = 65536;

// The named temporary files being written, for the handler of the signals
// that end a program (SIGTERM, SIGINT, SIGHUP): it removes them before the
// signal takes its usual course, when that course ends the program. A signal
// that a handler of the program's own took before is passed on to it, and the
// files are kept: that handler lets the program go on (a batch run stops after
// its cycle and then saves), and the save being written must still land. Process-wide, because a
// signal handler reaches nothing else; plain arrays, because it may only read memory and call
// unlink, sigaction and raise. Changed only while those signals are held.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);
constexpr std::size_t kPendingSlots = 8;
constexpr std::size_t kNameBytes = 272;  // "." + a 255-byte name + ".XXXXXX" + NUL

struct PendingTemporaries {
  char names[kPendingSlots][kNameBytes];    // empty slot: ""
  int count;                                // slots in use
  bool installed[kSignalCount];             // the handler is in place for the signal
  struct sigaction previous[kSignalCount];  // what the handler took over
};
PendingTemporaries pending_temporaries;

extern "C" void remove_temporaries_and_resignal(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  PendingTemporaries& p = pending_temporaries;
  std::size_t k = 0;
  while (k < kSignalCount && kEndingSignals[k] != signal)
    ++k;
  if (k == kSignalCount || !p.installed[k]) {
    errno = saved_errno;
    return;
  }
  const struct sigaction& previous = p.previous[k];
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL) {
    // Installed only where the signal was not ignored, so this is a handler.
    previous.sa_handler(signal);
  } else {
    for (auto& name : p.names) {
      if (name[0] != '\0')
        ::unlink(name);
    }
    ::sigaction(signal, &previous, nullptr);
    p.installed[k] = false;
    // Held while this handler runs: the signal is taken again as it returns,
    // with the default disposition, and the program ends.
    ::raise(signal);
  }
  errno = saved_errno;
}

// Holds the ending signals for its lifetime, so that a temporary file is
// never created or renamed without its entry in the table.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int signal : kEndingSignals)
      ::sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// With the signals held. A signal that the program ignores stays ignored.
void register_temporary(const std::string& name) {
  PendingTemporaries& p = pending_temporaries;
  for (auto& slot : p.names) {
    if (slot[0] == '\0' && name.size() < kNameBytes) {
      std::memcpy(slot, name.c_str(), name.size() + 1);
      ++p.count;
      break;
    }
  }
  for (std::size_t k = 0; k < kSignalCount; ++k) {
    if (p.installed[k])
      continue;
    struct sigaction current {};
    ::sigaction(kEndingSignals[k], nullptr, &current);
    if (current.sa_handler == SIG_IGN)
      continue;
    struct sigaction handler {};
    handler.sa_sigaction = remove_temporaries_and_resignal;
    handler.sa_flags = SA_RESTART | SA_SIGINFO;
    ::sigemptyset(&handler.sa_mask);
    ::sigaction(kEndingSignals[k], &handler, &p.previous[k]);
    p.installed[k] = true;
  }
}

// With the signals held. The last one gone, the signals go back as they were.
void unregister_temporary(const std::string& name) {
  PendingTemporaries& p = pending_temporaries;
  for (auto& slot : p.names) {
    if (slot[0] != '\0' && name == slot) {
      slot[0] = '\0';
      --p.count;
      break;
    }
  }
  if (p.count > 0)
    return;
  for (std::size_t k = 0; k < kSignalCount; ++k) {
    if (p.installed[k])
      ::sigaction(kEndingSignals[k], &p.previous[k], nullptr);
    p.installed[k] = false;
  }
}

// Six letters and digits for a fresh hidden name.
std::string random_suffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix(6, ' ');
  for (char& c : suffix)
    c = kChars[random() % (sizeof kChars - 1)];
  return suffix;
}

// The temporary files .NAME.XXXXXX of the target that a killed save left:
// those that no process holds locked and that nothing has written for a
// minute (a save locks its temporary file at once; the minute covers the
// moment between its creation and the lock).
void clear_stale_temporaries(const std::filesystem::path& folder, std::string_view name) {
  const std::string prefix = "." + std::string(name) + ".";
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string base = entry.path().filename().string();
    const std::string file = folder.empty() ? base : (folder / base).string();
    if (base.size() != prefix.size() + 6 || !base.starts_with(prefix) ||
        !std::all_of(base.begin() + static_cast<std::ptrdiff_t>(prefix.size()), base.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      continue;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      continue;
    struct stat st {};
    std::error_code time_ec;
    const auto written = std::filesystem::last_write_time(file, time_ec);
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !time_ec &&
        now - written > std::chrono::minutes(1) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(file.c_str());
    ::close(fd);
  }
}

// The error of an open() that failed, saying what is wrong where the name
// alone would not: a symbolic link to nothing is there, but is no file.
[[noreturn]] void throw_open_error(int err, const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (err == ENOENT)
      throw SystemError(ErrorCode::kFileNotFound, path.string() + " is a link to nothing");
    if (err == ELOOP)
      throw SystemError(ErrorCode::kBadFileName, path.string() + " is a link in a loop");
  }
  throw SystemError(error_for_errno(err), path.string());
}

}  // namespace

OutputTarget output_target_of_mode(unsigned mode, const std::filesystem::path& path) {
  if (S_ISREG(mode) || S_ISLNK(mode))
    return OutputTarget::kReplaced;
  if (S_ISCHR(mode))
    return OutputTarget::kWrittenThrough;
  if (S_ISDIR(mode))
    throw SystemError(ErrorCode::kPathFileAccessError, path.string() + " is a folder");
  const char* what = S_ISFIFO(mode)   ? " is a FIFO"
                     : S_ISSOCK(mode) ? " is a socket"
                     : S_ISBLK(mode)  ? " is a block device"
                                      : " is not a regular file";
  throw SystemError(ErrorCode::kBadFileName, path.string() + what);
}

OutputTarget output_target(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return OutputTarget::kReplaced;  // nothing there yet; any other failure shows at the write
  return output_target_of_mode(st.st_mode, path);
}

// Opens the file of a series for writing (created when missing, nothing
// emptied) and tells whether it is a regular file.
static int open_series_file(const std::filesystem::path& path, bool& regular) {
  // Opened without waiting: what was opened is asked what it is before
  // anything is written to it. A FIFO with no reader says ENXIO at once, one
  // with a reader is refused by its type.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
      output_target_of_mode(st.st_mode, path);  // throws for a folder, FIFO or socket
    throw_open_error(err, path);
  }
  struct stat st {};
  try {
    if (::fstat(fd, &st) != 0)
      throw SystemError(error_for_errno(errno), path.string());
    output_target_of_mode(st.st_mode, path);
  } catch (const SystemError&) {
    ::close(fd);
    throw;
  }
  regular = S_ISREG(st.st_mode);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

SeriesFile::SeriesFile(const std::filesystem::path& path) : path_(path) {
  fd_ = open_series_file(path, regular_);
  if (regular_ && ::ftruncate(fd_, 0) != 0) {
    const int err = errno;
    ::close(fd_);
    throw SystemError(error_for_errno(err), path.string());
  }
}

void SeriesFile::check(const std::filesystem::path& path) {
  bool regular = false;
  ::close(open_series_file(path, regular));
}

SeriesFile::~SeriesFile() {
  ::close(fd_);
}

void SeriesFile::append(std::string_view lines) {
  std::size_t done = 0;
  while (done < lines.size()) {
    const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    const int err = n < 0 ? errno : ENOSPC;
    // The lines of this call that did get in are taken out again.
    if (regular_ && done > 0 && ::ftruncate(fd_, static_cast<off_t>(length_)) == 0)
      ::lseek(fd_, static_cast<off_t>(length_), SEEK_SET);
    throw SystemError(error_for_errno(err), path_.string());
  }
  length_ += lines.size();
}

void check_file_name(std::string_view name) {
  bool bad = name.empty() || name == "." || name == ".." || name.size() > 255;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':')
      bad = true;
  }
  if (bad)
    throw SystemError(ErrorCode::kBadFileName, std::string(name));
}

std::vector<std::filesystem::path> shipped_data_dirs() {
  std::vector<std::filesystem::path> dirs;
  // Beside an installed binary: <prefix>/bin/flowsim finds <prefix>/share/flowsim.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec)
    dirs.push_back(exe.parent_path().parent_path() / "share" / "flowsim");
  std::string_view configured = FLOWSIM_DATA_DIRS;
  while (!configured.empty()) {
    const auto cut = configured.find('|');
    dirs.emplace_back(std::string(configured.substr(0, cut)));
    if (cut == std::string_view::npos)
      break;
    configured.remove_prefix(cut + 1);
  }
  return dirs;
}

ReadableFile::ReadableFile(const std::filesystem::path& path) : path_(path) {
  // Opened without waiting: a FIFO would otherwise hold open() until some
  // writer came. Whether it is a regular file is then asked of what was opened,
  // not of the name, so nothing can be swapped in between.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0)
    throw_open_error(errno, path);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    ::close(fd_);
    throw SystemError(error_for_errno(err), path.string());
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    if (S_ISDIR(st.st_mode))
      throw SystemError(ErrorCode::kPathFileAccessError, path.string() + " is a folder");
    throw SystemError(ErrorCode::kBadFileName, path.string() + " is not a regular file");
  }
  // A regular file never blocks; the flag goes so that reads are plain reads.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  size_ = static_cast<std::uintmax_t>(st.st_size);
}

ReadableFile::~ReadableFile() {
  ::close(fd_);
}

std::size_t ReadableFile::read(char* into, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd_, into, count);
    if (n >= 0)
      return static_cast<std::size_t>(n);
    if (errno != EINTR)
      throw SystemError(error_for_errno(errno), path_.string());
  }
}

std::string ReadableFile::read_all() {
  std::string bytes;
  char block[65536];
  while (const std::size_t n = read(block, sizeof block))
    bytes.append(block, n);
  return bytes;
}

std::filesystem::path data_file_path(std::string_view name, bool shipped_fallback) {
  check_file_name(name);
  std::filesystem::path path{std::string(name)};
  std::error_code ec;
  if (shipped_fallback && !std::filesystem::exists(path, ec)) {
    for (const auto& dir : shipped_data_dirs()) {
      if (std::filesystem::is_regular_file(dir / path, ec))
        return dir / path;
    }
  }
  return path;
}

ItemReader::ItemReader(std::string_view name, bool shipped_fallback) {
  *this = from_path(data_file_path(name, shipped_fallback));
}

ItemReader ItemReader::from_path(const std::filesystem::path& path) {
  ItemReader reader;
  reader.file_ = std::make_unique<ReadableFile>(path);
  reader.size_ = reader.file_->size();
  return reader;
}

ItemReader ItemReader::from_bytes(std::string bytes) {
  ItemReader reader;
  reader.size_ = bytes.size();
  const auto eof = bytes.find('\x1a');
  if (eof != std::string::npos)
    bytes.resize(eof);
  reader.block_ = std::move(bytes);
  return reader;
}

std::uintmax_t ItemReader::file_size() const {
  return size_;
}

// The next block of the file behind what is left of the last one. False at the
// end of the file; byte 26 marks the end of a text file, and nothing behind it
// is read.
bool ItemReader::refill() {
  if (!file_)
    return false;
  block_.erase(0, pos_);
  pos_ = 0;
  const std::size_t kept = block_.size();
  block_.resize(kept + kBlockBytes);
  const std::size_t n = file_->read(block_.data() + kept, kBlockBytes);
  block_.resize(kept + n);
  const auto eof = block_.find('\x1a', kept);
  if (eof != std::string::npos)
    block_.resize(eof);
  if (n == 0 || eof != std::string::npos)
    file_.reset();
  return block_.size() > kept;
}

int ItemReader::peek() {
  while (pos_ >= block_.size()) {
    if (!refill())
      return -1;
  }
  return static_cast<unsigned char>(block_[pos_]);
}

void ItemReader::skip_blanks() {
  while (peek() == ' ' || peek() == '\t')
    ++pos_;
}

// After an item: blanks, then one comma or one line end (CR LF, CR or LF).
void ItemReader::skip_separator() {
  skip_blanks();
  if (peek() == ',') {
    ++pos_;
  } else if (peek() == '\r') {
    ++pos_;
    if (peek() == '\n')
      ++pos_;
  } else if (peek() == '\n') {
    ++pos_;
  }
}

std::string ItemReader::read_text() {
  skip_blanks();
  if (peek() < 0)
    throw SystemError(ErrorCode::kInputPastEnd);
  std::string text;
  if (peek() == '"') {
    ++pos_;
    while (peek() >= 0 && peek() != '"')
      text += block_[pos_++];
    if (peek() == '"')
      ++pos_;
    // Whatever stands between the closing quote and the separator is passed over.
    while (peek() >= 0 && peek() != ',' && !is_line_end(peek()))
      ++pos_;
  } else {
    while (peek() >= 0 && peek() != ',' && !is_line_end(peek()))
      text += block_[pos_++];
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
      text.pop_back();
  }
  skip_separator();
  return text;
}

Real ItemReader::read_number() {
  while (peek() == ' ' || peek() == '\t' || is_line_end(peek()))
    ++pos_;
  if (peek() < 0)
    throw SystemError(ErrorCode::kInputPastEnd);
  // An item far longer than any number is passed over without being kept, so
  // a file of one endless item costs no memory; it is no number.
  std::string token;
  bool too_long = false;
  while (peek() >= 0 && peek() != ' ' && peek() != '\t' && peek() != ',' && !is_line_end(peek())) {
    if (token.size() < kMaxNumberItem)
      token += block_[pos_];
    else
      too_long = true;
    ++pos_;
  }
  skip_separator();
  Real value = 0;
  if (too_long || !parse_number(token, value))
    throw SystemError(ErrorCode::kTypeMismatch, token);
  return value;
}

bool ItemReader::at_end() {
  while (peek() == ' ' || peek() == '\t' || is_line_end(peek()))
    ++pos_;
  return peek() < 0;
}

bool parse_number(std::string_view text, Real& value) {
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
      ++i;
  };
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i;
    return i - start;
  };
  blanks();
  std::string normal;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  std::size_t count = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0)
    return false;
  normal.assign(text.substr(start, i - start));
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    std::string exponent = "e";
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      exponent += text[i++];
    const std::size_t at = i;
    if (digits() == 0)
      return false;
    exponent += text.substr(at, i - at);
    normal += exponent;
  }
  blanks();
  if (i != text.size())
    return false;
  // Straight from the decimal text to the nearest single-precision number:
  // rounding through double first could round twice.
  const float v = std::strtof(normal.c_str(), nullptr);
  if (!std::isfinite(v))
    return false;
  value = v;
  return true;
}

SafeFileWriter::SafeFileWriter(std::string_view name, Temporary temporary)
    : SafeFileWriter(std::filesystem::path(), name, temporary) {}

SafeFileWriter::SafeFileWriter(const std::filesystem::path& folder, std::string_view name,
                               Temporary temporary)
    : folder_(folder), name_(name), target_(in_folder(name_)) {
  check_file_name(name);
  if (output_target(target_) == OutputTarget::kWrittenThrough) {
    open_device();
    return;
  }
  // The temporary file is created private; the file it becomes gets the mode
  // of the file it replaces, or that of a newly created file.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target_.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // A nameless file first: it cannot be left behind by kill -9 or a power
  // cut, and no save ever has to guess whether a temporary file belongs to a
  // save still running. The name is given at commit() through /proc, so both
  // must be there. Where they are not, the temporary is named, and one that
  // kill -9 left is cleared by the next save of the same file.
  clear_stale_temporaries(folder_, name);
  int fd = -1;
  if (temporary == Temporary::kUnnamedWhereSupported && ::access("/proc/self/fd", X_OK) == 0)
    fd = ::open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string pattern = in_folder("." + name_ + ".XXXXXX").string();
    const SignalsHeld held;
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
      fail(errno);
    name_temporary(pattern);
  }
  // Held locked while it is written, so that no other save takes it for stale.
  ::flock(fd, LOCK_EX);
  ::fchmod(fd, mode);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int err = errno;
    ::close(fd);
    drop_temporary_name();
    fail(err);
  }
}

// The device at the target, written straight into. Opened without waiting
// and without following a link swapped in since the look at the name; what
// was opened must still be a character device.
void SafeFileWriter::open_device() {
  const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    throw_open_error(errno, target_);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    throw SystemError(ErrorCode::kBadFileName, target_.string() + " changed while it was opened");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int err = errno;
    ::close(fd);
    fail(err);
  }
  through_ = true;
}

SafeFileWriter::~SafeFileWriter() {
  if (file_ != nullptr)
    std::fclose(file_);
  if (!committed_)
    drop_temporary_name();
}

std::filesystem::path SafeFileWriter::in_folder(const std::string& file) const {
  return folder_.empty() ? std::filesystem::path(file) : folder_ / file;
}

void SafeFileWriter::fail(int err) {
  throw SystemError(error_for_errno(err), target_.string());
}

// Gives the temporary file a name the signal handler removes.
void SafeFileWriter::name_temporary(const std::string& name) {
  temp_ = name;
  register_temporary(name);
}

void SafeFileWriter::drop_temporary_name() {
  if (temp_.empty())
    return;
  const SignalsHeld held;
  ::unlink(temp_.c_str());
  unregister_temporary(temp_.string());
  temp_.clear();
}

void SafeFileWriter::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    fail(errno);
}

void SafeFileWriter::write_line(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

void SafeFileWriter::prepare() {
  if (prepared_)
    return;
  if (through_) {
    // A device keeps nothing to flush to a disk (/dev/null cannot fsync);
    // what it refuses shows as the buffer is handed to it (/dev/full).
    std::FILE* file = file_;
    file_ = nullptr;
    const bool flushed = std::fflush(file) == 0;
    const int err = errno;
    if (std::fclose(file) != 0 || !flushed)
      fail(flushed ? errno : err);
    prepared_ = true;
    return;
  }
  // The bytes reach the disk before the name does, so that a crash leaves the
  // old file or the whole new one, never a short one.
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)
    fail(errno);
  if (temp_.empty()) {
    // The nameless file gets a hidden name of its own first: a link cannot
    // replace an existing file, a rename can.
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file_));
    for (int attempt = 0; temp_.empty(); ++attempt) {
      const std::string name = in_folder("." + name_ + "." + random_suffix()).string();
      const SignalsHeld held;
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        name_temporary(name);
      else if (errno != EEXIST || attempt >= 100)
        fail(errno);
    }
  }
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0)
    fail(errno);
  prepared_ = true;
}

void SafeFileWriter::commit() {
  prepare();
  if (through_) {
    committed_ = true;
    return;
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0)
    fail(errno);
  {
    const SignalsHeld held;
    unregister_temporary(temp_.string());
  }
  temp_.clear();
  committed_ = true;
  // The rename itself is made durable by flushing the folder that holds it. A
  // folder that cannot be opened for reading is left to the system's own
  // flushing; a file system that cannot flush folders says EINVAL.
  const int folder =
      ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    const int flushed = ::fsync(folder);
    const int err = errno;
    ::close(folder);
    if (flushed != 0 && err != EINVAL)
      fail(err);
  }
}

}  // namespace flowsim
