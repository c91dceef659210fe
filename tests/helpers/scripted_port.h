// A modem whose answers come at set times after the port was opened, for
// the fetch program's tests and its fuzzer. Waiting on it moves the fake
// clock on to the next thing that happens; its receive buffer overflows as
// the real port's does.
#pragma once
#include <strings.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/serial.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"

namespace test_support {

class ScriptedPort final : public platform::SerialPort {
 public:
  using SerialError = platform::SerialError;
  struct Arrival {
    double at_s = 0;
    std::string bytes;
  };
  struct Key {
    double at_s = 0;
    std::string key;
  };
  struct Written {
    double at_s = 0;
    std::string bytes;
  };

  ScriptedPort(platform::FakeClock& clock, platform::Keyboard& keyboard) : clock_(clock), keyboard_(keyboard) {}

  std::vector<Arrival> arrivals;  // in time order
  std::vector<Key> keys;          // typed while the port is open
  double vanish_at_s = -1;        // from then on the device is gone
  std::string held_by;            // another program has the port
  std::vector<Written> writes;
  double closed_at_s = -1;
  int opens = 0;
  long waits = 0;
  // Called with what went wrong when the port is used as no caller may (a
  // byte taken that was not waiting, a write or a wait while closed, a wait
  // without a bound); nothing when unset.
  void (*misuse)(const char* what) = nullptr;

  SerialError Open(std::string_view name, std::string_view baud_text) override {
    ++opens;
    std::string wanted(name);
    if (strcasecmp(wanted.c_str(), "COM1") != 0 && strcasecmp(wanted.c_str(), "COM2") != 0)
      return SerialError::kBadName;
    if (platform::SerialSpeed(baud_text) == 0) return SerialError::kBadArgument;
    if (!held_by.empty()) return SerialError::kUnavailable;
    opened_at_ = clock_.SteadySeconds();
    open_ = true;
    return SerialError::kNone;
  }
  SerialError Waiting(size_t& count) override {
    SerialError error = Deliver();
    count = buffer_.size();
    return error;
  }
  uint8_t TakeByte() override {
    if (buffer_.empty()) {
      Misused("a byte taken that was not waiting");
      return 0;
    }
    uint8_t byte = static_cast<uint8_t>(buffer_.front());
    buffer_.pop_front();
    return byte;
  }
  SerialError Write(std::string_view bytes) override {
    if (!open_) Misused("a write to a closed port");
    if (Gone()) return SerialError::kIo;
    writes.push_back({Now(), std::string(bytes)});
    return SerialError::kNone;
  }
  SerialError WaitForInput(int duration_ms, int) override {
    if (!open_) Misused("a wait on a closed port");
    // Every wait ends at its deadline, the reply time-out the longest.
    if (duration_ms < 0 || duration_ms > 60000) Misused("a wait on the port without a bound");
    if (SerialError error = Deliver(); error != SerialError::kNone) return error;
    double until = Now() + duration_ms / 1000.0;
    double next = NextEvent();
    if (next > Now() && next < until) until = next;
    clock_.Advance(until - Now());
    ++waits;
    return Deliver();
  }
  void Close() override {
    if (open_) closed_at_s = Now();
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  std::string Holder() const override { return held_by; }

 private:
  static constexpr double kSlack = 1e-9;
  void Misused(const char* what) const {
    if (misuse != nullptr) misuse(what);
  }
  double Now() { return clock_.SteadySeconds() - opened_at_; }
  bool Gone() { return vanish_at_s >= 0 && Now() + kSlack >= vanish_at_s; }
  double NextEvent() {
    double next = 1e12;
    if (next_arrival_ < arrivals.size()) next = std::min(next, arrivals[next_arrival_].at_s);
    if (next_key_ < keys.size()) next = std::min(next, keys[next_key_].at_s);
    if (vanish_at_s >= 0) next = std::min(next, vanish_at_s);
    return next;
  }
  SerialError Deliver() {
    if (!open_) return SerialError::kIo;
    while (next_key_ < keys.size() && keys[next_key_].at_s <= Now() + kSlack)
      keyboard_.Push(keys[next_key_++].key);
    if (Gone()) return SerialError::kIo;
    while (next_arrival_ < arrivals.size() && arrivals[next_arrival_].at_s <= Now() + kSlack) {
      const std::string& bytes = arrivals[next_arrival_++].bytes;
      buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    }
    if (buffer_.size() > kReceiveCapacity) {
      buffer_.clear();
      return SerialError::kOverflow;
    }
    return SerialError::kNone;
  }

  platform::FakeClock& clock_;
  platform::Keyboard& keyboard_;
  std::deque<char> buffer_;
  size_t next_arrival_ = 0;
  size_t next_key_ = 0;
  double opened_at_ = 0;
  bool open_ = false;
};

}  // namespace test_support
