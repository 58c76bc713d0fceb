// The byte layout of a checkpoint file, apart from what it holds.
//
// A checkpoint starts with a header of 32 bytes: the magic word "FLOWCKPT",
// the format version, the byte-order mark 0x01020304, the grid (IBAR and
// JBAR as whole numbers), the length of the body and the CRC-32 of the body.
// Every number is little-endian, whatever machine writes or reads it; a
// Real is its IEEE single-precision bit pattern, so a field is kept to the
// bit. The body is a sequence of tagged sections, each a 4-byte tag, a
// 64-bit length and that many bytes, so that a later quantity (a new field,
// a new recorder) is a section of its own beside the others.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.hpp"

namespace flowsim {

inline constexpr char kCheckpointMagic[] = "FLOWCKPT";
inline constexpr std::uint32_t kCheckpointVersion = 1;
inline constexpr std::uint32_t kByteOrderMark = 0x01020304;
inline constexpr std::size_t kCheckpointHeaderBytes = 32;

// The CRC-32 of IEEE 802.3 (polynomial 0xEDB88320, reflected), as zlib and
// PNG compute it.
std::uint32_t crc32(std::string_view bytes);

// A checkpoint that cannot be used: its message says why, and nothing of it
// has been applied.
class CheckpointRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends little-endian numbers and length-prefixed texts to a byte string.
class ByteWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void real(Real v);
  void text(std::string_view v);
  void reals(const Real* values, std::size_t count);
  // A section: the tag and its length, then its bytes.
  void section(std::string_view tag, const ByteWriter& body);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads what ByteWriter wrote; reading past the end throws CheckpointRefused.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t u8();
  std::uint32_t u32();
  std::uint64_t u64();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  Real real();
  std::string text();
  void reals(Real* values, std::size_t count);
  // A count of items of at least `item_bytes` each, refused when the bytes
  // left cannot hold them (a damaged count never asks for memory).
  std::size_t count(std::size_t item_bytes);
  std::string_view take(std::size_t n);
  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

struct CheckpointSection {
  std::string tag;
  std::string_view body;
};

// The whole file: header and body.
std::string checkpoint_file_bytes(Int32 IBAR, Int32 JBAR, const ByteWriter& body);

// The header and body of a file's bytes, checked: the magic word, the
// version, the byte order, the length and the checksum. `name` names the
// file in the messages.
struct CheckpointContents {
  Int32 IBAR = 0, JBAR = 0;
  std::vector<CheckpointSection> sections;  // views into the bytes given
};
CheckpointContents parse_checkpoint(std::string_view bytes, const std::string& name);

}  // namespace flowsim
