#include "driver/checkpoint_format.hpp"

#include <array>
#include <cstring>

namespace flowsim {
namespace {

std::array<std::uint32_t, 256> crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = crc_table();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char ch : bytes)
    c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void ByteWriter::u32(std::uint32_t v) {
  for (int k = 0; k < 4; ++k)
    u8(static_cast<std::uint8_t>(v >> (8 * k)));
}

void ByteWriter::u64(std::uint64_t v) {
  for (int k = 0; k < 8; ++k)
    u8(static_cast<std::uint8_t>(v >> (8 * k)));
}

void ByteWriter::real(Real v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  u32(bits);
}

void ByteWriter::text(std::string_view v) {
  u64(v.size());
  bytes_.append(v);
}

void ByteWriter::reals(const Real* values, std::size_t count) {
  u64(count);
  for (std::size_t k = 0; k < count; ++k)
    real(values[k]);
}

void ByteWriter::section(std::string_view tag, const ByteWriter& body) {
  bytes_.append(tag.substr(0, 4));
  u64(body.bytes().size());
  bytes_.append(body.bytes());
}

std::string_view ByteReader::take(std::size_t n) {
  if (n > bytes_.size() - pos_)
    throw CheckpointRefused("a section ends early");
  const std::string_view part = bytes_.substr(pos_, n);
  pos_ += n;
  return part;
}

std::uint8_t ByteReader::u8() {
  return static_cast<std::uint8_t>(take(1)[0]);
}

std::uint32_t ByteReader::u32() {
  const std::string_view b = take(4);
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k)
    v = (v << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(k)]);
  return v;
}

std::uint64_t ByteReader::u64() {
  const std::uint64_t low = u32();
  return low | (std::uint64_t{u32()} << 32);
}

Real ByteReader::real() {
  const std::uint32_t bits = u32();
  Real v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::size_t ByteReader::count(std::size_t item_bytes) {
  const std::uint64_t n = u64();
  if (item_bytes > 0 && n > (bytes_.size() - pos_) / item_bytes)
    throw CheckpointRefused("a section ends early");
  return static_cast<std::size_t>(n);
}

std::string ByteReader::text() {
  return std::string(take(count(1)));
}

void ByteReader::reals(Real* values, std::size_t count_wanted) {
  if (count(4) != count_wanted)
    throw CheckpointRefused("a field has another size");
  for (std::size_t k = 0; k < count_wanted; ++k)
    values[k] = real();
}

std::string checkpoint_file_bytes(Int32 IBAR, Int32 JBAR, const ByteWriter& body) {
  ByteWriter header;
  for (std::size_t k = 0; k < 8; ++k)
    header.u8(static_cast<std::uint8_t>(kCheckpointMagic[k]));
  header.u32(kCheckpointVersion);
  header.u32(kByteOrderMark);
  header.i32(IBAR);
  header.i32(JBAR);
  header.u32(static_cast<std::uint32_t>(body.bytes().size()));
  header.u32(crc32(body.bytes()));
  return header.bytes() + body.bytes();
}

CheckpointContents parse_checkpoint(std::string_view bytes, const std::string& name) {
  if (bytes.size() < 8 || bytes.substr(0, 8) != std::string_view(kCheckpointMagic, 8))
    throw CheckpointRefused(name + " is not a checkpoint file");
  if (bytes.size() < kCheckpointHeaderBytes)
    throw CheckpointRefused(name + " is truncated: its header ends early");
  ByteReader header(bytes.substr(8, kCheckpointHeaderBytes - 8));
  const std::uint32_t version = header.u32();
  if (version != kCheckpointVersion)
    throw CheckpointRefused(name + " is a checkpoint of format version " + std::to_string(version) +
                            "; this flowsim reads version " + std::to_string(kCheckpointVersion));
  if (header.u32() != kByteOrderMark)
    throw CheckpointRefused(name + " is damaged: its byte-order mark is wrong");
  CheckpointContents contents;
  contents.IBAR = header.i32();
  contents.JBAR = header.i32();
  const std::uint32_t length = header.u32();
  const std::uint32_t checksum = header.u32();
  const std::string_view body = bytes.substr(kCheckpointHeaderBytes);
  if (body.size() < length)
    throw CheckpointRefused(name + " is truncated: " + std::to_string(body.size()) + " of its " +
                            std::to_string(length) + " bytes of data are there");
  if (body.size() > length)
    throw CheckpointRefused(name + " is damaged: it is longer than its header says");
  if (crc32(body) != checksum)
    throw CheckpointRefused(name + " is damaged: its checksum does not match");
  ByteReader in(body);
  while (!in.at_end()) {
    CheckpointSection& section = contents.sections.emplace_back();
    try {
      section.tag = std::string(in.take(4));
      section.body = in.take(in.count(1));
    } catch (const CheckpointRefused&) {
      throw CheckpointRefused(name + " is damaged: a section ends early");
    }
  }
  return contents;
}

}  // namespace flowsim
