// Reads the 8x14 console font: a gzip-compressed PSF (1 or 2) file whose Unicode
// table says which characters each glyph shows. Every code page 437 byte is
// mapped to its Unicode character and that to a glyph.
#include "platform/font.hpp"

#include <zlib.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/errors.hpp"
#include "platform/palette.hpp"

namespace flowsim {
namespace {

constexpr const char* kPackage = "console-setup-linux";

[[noreturn]] void missing(const std::filesystem::path& path, const std::string& why) {
  throw SystemError(ErrorCode::kFontMissing,
                    path.string() + " (" + why + "); install the Debian package " + kPackage);
}

std::vector<unsigned char> gunzip(const std::filesystem::path& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr)
    missing(path, "cannot open");
  std::vector<unsigned char> bytes;
  unsigned char buffer[16384];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = n < 0;
  gzclose(file);
  if (failed)
    missing(path, "damaged");
  return bytes;
}

std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Decodes one UTF-8 character at p (before end); advances p.
char32_t next_utf8(const unsigned char*& p, const unsigned char* end) {
  const unsigned char b = *p++;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t c = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : extra == 1 ? (b & 0x1F) : b;
  while (extra-- > 0 && p < end)
    c = (c << 6) | (*p++ & 0x3F);
  return c;
}

using GlyphMap = std::unordered_map<char32_t, std::array<std::uint8_t, Font::kHeight>>;

// Every character of the font's Unicode table with its glyph.
GlyphMap read_glyphs(const std::filesystem::path& path) {
  const std::vector<unsigned char> data = gunzip(path);
  std::unordered_map<char32_t, std::uint32_t> glyph_of;
  constexpr int kWidth = Font::kWidth, kHeight = Font::kHeight;
  std::size_t glyph_base = 0;
  std::uint32_t charsize = 0;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    // PSF1: 256 or 512 glyphs of 8 pixels across; the Unicode table holds, for
    // each glyph, 16-bit characters, then sequences after 0xFFFE, then 0xFFFF.
    const std::uint32_t count = (data[2] & 1u) ? 512 : 256;
    charsize = data[3];
    glyph_base = 4;
    if (charsize != kHeight || (data[2] & 2u) == 0 || 4 + count * charsize > data.size())
      missing(path, "not an 8x14 font with a Unicode table");
    std::size_t p = 4 + static_cast<std::size_t>(count) * charsize;
    for (std::uint32_t glyph = 0; glyph < count && p + 1 < data.size(); ++glyph) {
      bool in_sequence = false;
      for (; p + 1 < data.size(); p += 2) {
        const unsigned v = data[p] | (data[p + 1] << 8);
        if (v == 0xFFFF)
          break;
        if (v == 0xFFFE) {
          in_sequence = true;
        } else if (!in_sequence) {
          glyph_of.emplace(static_cast<char32_t>(v), glyph);
        }
      }
      p += 2;
    }
  } else if (data.size() >= 32 && le32(data.data()) == 0x864ab572u) {
    // PSF2: a header with sizes; the Unicode table holds UTF-8 characters,
    // sequences after 0xFE, and 0xFF after each glyph's entries.
    const std::uint32_t header = le32(&data[8]);
    const std::uint32_t flags = le32(&data[12]);
    const std::uint32_t count = le32(&data[16]);
    charsize = le32(&data[20]);
    const std::uint32_t height = le32(&data[24]);
    const std::uint32_t width = le32(&data[28]);
    if (width != kWidth || height != kHeight || charsize != kHeight || (flags & 1u) == 0 ||
        static_cast<std::size_t>(header) + static_cast<std::size_t>(count) * charsize > data.size())
      missing(path, "not an 8x14 font with a Unicode table");
    glyph_base = header;
    const unsigned char* p = data.data() + header + static_cast<std::size_t>(count) * charsize;
    const unsigned char* end = data.data() + data.size();
    for (std::uint32_t glyph = 0; glyph < count && p < end; ++glyph) {
      bool in_sequence = false;
      while (p < end && *p != 0xFF) {
        if (*p == 0xFE) {
          in_sequence = true;
          ++p;
          continue;
        }
        const char32_t c = next_utf8(p, end);
        if (!in_sequence)
          glyph_of.emplace(c, glyph);
      }
      if (p < end)
        ++p;
    }
  } else {
    missing(path, "not a PSF font");
  }

  GlyphMap glyphs;
  for (const auto& [c, glyph] : glyph_of) {
    auto& bits = glyphs[c];
    std::memcpy(bits.data(), data.data() + glyph_base + static_cast<std::size_t>(glyph) * charsize,
                kHeight);
  }
  return glyphs;
}

// Debian's Uni2 font shows the double-line box characters with its single-line
// glyphs; the FullGreek font of the same package draws the whole box-drawing
// and block range as a PC does, so that range is taken from it when present.
constexpr const char* kBoxFont = "/usr/share/consolefonts/FullGreek-VGA14.psf.gz";

}  // namespace

std::filesystem::path Font::default_path() {
  return "/usr/share/consolefonts/Uni2-VGA14.psf.gz";
}

Font Font::load_default() {
  Font font = load(default_path());
  std::error_code ec;
  if (std::filesystem::exists(kBoxFont, ec)) {
    const GlyphMap box = read_glyphs(kBoxFont);
    for (int code = 128; code < 256; ++code) {
      const char32_t c = cp437_to_unicode(static_cast<std::uint8_t>(code));
      if (c < 0x2500 || c > 0x259F)
        continue;
      const auto it = box.find(c);
      if (it != box.end())
        font.glyphs_[code] = it->second;
    }
  }
  return font;
}

Font Font::load(const std::filesystem::path& path) {
  const GlyphMap glyphs = read_glyphs(path);
  Font font;
  const auto question = glyphs.find(U'?');
  for (int code = 0; code < 256; ++code) {
    const char32_t c = cp437_to_unicode(static_cast<std::uint8_t>(code));
    auto it = glyphs.find(c);
    if (it == glyphs.end())
      it = question;
    if (it == glyphs.end() || code == 0 || code == ' ')
      continue;  // stays blank
    font.glyphs_[code] = it->second;
  }
  return font;
}

}  // namespace flowsim
