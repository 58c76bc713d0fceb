#include "platform/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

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
      return ErrorCode::kBadFileName;
    default:
      return ErrorCode::kDeviceIOError;
  }
}

bool is_line_end(int c) {
  return c == '\r' || c == '\n';
}

}  // namespace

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
  const std::filesystem::path path = data_file_path(name, shipped_fallback);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw SystemError(ErrorCode::kPathFileAccessError, path.string());
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw SystemError(error_for_errno(errno), path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  bytes_ = bytes.str();
  // Byte 26 marks the end of a text file; nothing behind it is read.
  const auto eof = bytes_.find('\x1a');
  if (eof != std::string::npos)
    bytes_.resize(eof);
}

ItemReader ItemReader::from_bytes(std::string bytes) {
  ItemReader reader;
  const auto eof = bytes.find('\x1a');
  if (eof != std::string::npos)
    bytes.resize(eof);
  reader.bytes_ = std::move(bytes);
  return reader;
}

int ItemReader::peek() const {
  return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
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
      text += bytes_[pos_++];
    if (peek() == '"')
      ++pos_;
    // Whatever stands between the closing quote and the separator is passed over.
    while (peek() >= 0 && peek() != ',' && !is_line_end(peek()))
      ++pos_;
  } else {
    while (peek() >= 0 && peek() != ',' && !is_line_end(peek()))
      text += bytes_[pos_++];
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
  std::string token;
  while (peek() >= 0 && peek() != ' ' && peek() != '\t' && peek() != ',' && !is_line_end(peek()))
    token += bytes_[pos_++];
  skip_separator();
  Real value = 0;
  if (!parse_number(token, value))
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

SafeFileWriter::SafeFileWriter(std::string_view name) : target_(std::string(name)) {
  check_file_name(name);
  std::string pattern = "." + std::string(name) + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0)
    fail(errno);
  temp_ = pattern;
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
  ::fchmod(fd, mode);
  file_ = ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int err = errno;
    ::close(fd);
    fail(err);
  }
}

SafeFileWriter::~SafeFileWriter() {
  if (file_ != nullptr)
    std::fclose(file_);
  if (!committed_ && !temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
}

void SafeFileWriter::fail(int err) {
  throw SystemError(error_for_errno(err), target_.string());
}

void SafeFileWriter::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    fail(errno);
}

void SafeFileWriter::write_line(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

void SafeFileWriter::commit() {
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)
    fail(errno);
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0)
    fail(errno);
  if (std::rename(temp_.c_str(), target_.c_str()) != 0)
    fail(errno);
  committed_ = true;
}

}  // namespace flowsim
