#include "platform/keyboard.hpp"

namespace flowsim {

void Keyboard::push(std::string key) {
  if (key.empty() || buffer_.size() >= kCapacity)
    return;
  buffer_.push_back(std::move(key));
}

std::string Keyboard::take() {
  if (buffer_.empty())
    return {};
  std::string key = std::move(buffer_.front());
  buffer_.pop_front();
  return key;
}

}  // namespace flowsim
