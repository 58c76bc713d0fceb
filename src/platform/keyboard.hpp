// The keyboard buffer of the virtual PC.
//
// A poll returns at once: an empty string when no key waits, one character for
// a key with a character, or two characters (character 0, then the scan code)
// for a key without one. Keys typed while the program computes stay in the
// buffer until the next read.
#pragma once

#include <deque>
#include <string>

namespace flowsim {

namespace keys {
inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;
inline constexpr char kBackspace = 8;
inline constexpr int kScanUp = 72;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPageUp = 73;
inline constexpr int kScanPageDown = 81;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanF10 = 68;
// The poll result of a key without a character.
inline std::string extended(int scan) {
  return std::string{'\0', static_cast<char>(scan)};
}
}  // namespace keys

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 64;  // keys beyond this are dropped, like a full buffer

  void push(std::string key);
  // Takes the oldest waiting key, or returns an empty string.
  std::string take();
  bool empty() const { return buffer_.empty(); }
  void clear() { buffer_.clear(); }

 private:
  std::deque<std::string> buffer_;
};

}  // namespace flowsim
