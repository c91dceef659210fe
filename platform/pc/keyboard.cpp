/*
 * Keys join the back of one queue and leave from its front; raw bytes are first paired into keys.
 */
#include "platform/pc/keyboard.h"

namespace platform {

void Keyboard::Push(std::string key) {
  if (key.empty() || keys_.size() >= kCapacity) return;
  keys_.push_back(std::move(key));
}

void Keyboard::PushBytes(std::string_view bytes) {
  for (char c : bytes) {
    // A 0 that ended the last call still pairs here: 0, then 72, queues one two-character key.
    if (pending_zero_) {
      pending_zero_ = false;
      Push(ExtendedKey(static_cast<unsigned char>(c)));
    } else if (c == '\0') {
      pending_zero_ = true;
    } else {
      Push(std::string(1, c));
    }
  }
}

bool Keyboard::Holds(std::string_view key) const {
  for (const std::string& waiting : keys_)
    if (waiting == key) return true;
  return false;
}

std::string Keyboard::Take() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace platform
