// The keyboard's type-ahead buffer. A key is one character, or two
// characters for an extended key: 0 and the scan code.
#pragma once
#include <deque>
#include <string>
#include <string_view>

namespace platform {

// Scan codes of the extended keys the station uses.
constexpr int kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
constexpr int kScanF10 = 68, kScanShiftTab = 15;

inline std::string ExtendedKey(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

class Keyboard {
 public:
  // Like the PC's buffer, it holds a limited number of keys; more are dropped.
  static constexpr size_t kCapacity = 64;
  void Push(std::string key);
  // Bytes in the keyboard's own form: one byte a key, or 0 and the scan code.
  void PushBytes(std::string_view bytes);
  // The next key, or "" when none is waiting.
  std::string Take();
  bool Waiting() const { return !keys_.empty(); }
  // Whether `key` waits anywhere in the buffer, behind other keys too.
  bool Holds(std::string_view key) const;
  void Clear() { keys_.clear(); }

 private:
  std::deque<std::string> keys_;
  bool pending_zero_ = false;  // a 0 whose scan code has not arrived yet
};

}  // namespace platform
