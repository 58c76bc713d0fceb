// The obstacle picture reader under arbitrary bytes: PGM, text and binary,
// and PNG, as a setup's picture is read.
#include <new>
#include <stdexcept>

#include "core/errors.hpp"
#include "fuzz/fuzz_checks.hpp"
#include "platform/picture_file.hpp"

namespace flowsim::fuzz {

std::string check_picture_file(std::string_view bytes) {
  // A picture that no file gives, to see whether a refusal touched it.
  DarkPixels pixels{-1, -1, {7}};
  std::string refusal;
  try {
    refusal = read_dark_pixels_from_bytes(std::string(bytes), pixels);
  } catch (const SystemError&) {
    return {};  // the documented error type
  } catch (const std::bad_alloc&) {
    // Only a picture within the size cap is ever given room: a file that
    // claims a larger one must be refused before that.
    return "ran out of memory: a claimed size was believed";
  } catch (const std::exception& e) {
    return std::string("threw other than SystemError: ") + e.what();
  }
  if (!refusal.empty()) {
    if (pixels.width != -1 || pixels.height != -1 || pixels.dark != std::vector<std::uint8_t>{7})
      return "a refused picture changed the result";
    return {};
  }
  if (pixels.width < 1 || pixels.height < 1 || pixels.width > kMaxPictureSide ||
      pixels.height > kMaxPictureSide)
    return "a picture beyond the size cap was read: " + std::to_string(pixels.width) + "x" +
           std::to_string(pixels.height);
  if (pixels.dark.size() !=
      static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height))
    return "the dark flags are not one per pixel";
  for (const std::uint8_t flag : pixels.dark) {
    if (flag > 1)
      return "a dark flag is neither 0 nor 1";
  }
  return {};
}

}  // namespace flowsim::fuzz
