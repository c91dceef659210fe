// A user's actions for a program on the memory backend, played one step at
// a time in its idle waits, as a user acts once the program has nothing
// left to do: keys, the pointer over a text cell, checks, a close request.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/pc/keyboard.h"
#include "platform/pc/memory_backend.h"

namespace test_support {

struct ScriptedUser {
  explicit ScriptedUser(platform::MemoryBackend& backend) : user_backend(backend) {}

  void Key(std::string key) {
    steps.push_back([key](platform::Keyboard& keyboard) { keyboard.Push(key); });
  }
  void Then(std::function<void()> check) {
    steps.push_back([check](platform::Keyboard&) { check(); });
  }
  // The pointer over the middle of a text cell of 8 x 16 pixels (rows and
  // columns from 0), the left button down or up.
  void Pointer(int row, int column, bool left) {
    steps.push_back([this, row, column, left](platform::Keyboard&) {
      user_backend.SetPointer({.present = true, .x = column * 8 + 4, .y = row * 16 + 8, .left = left});
    });
  }
  void Close() {
    steps.push_back([this](platform::Keyboard&) { user_backend.RequestClose(); });
  }

  // Counts one wait of the program; true, after failing the test and asking
  // the program to close, when it has waited so often that the script will
  // never end it (a loop that never ends must not hang the tests).
  bool WaitedTooOften() {
    if (++waits <= 10000) return false;
    ADD_FAILURE() << "the script did not end the program";
    user_backend.RequestClose();
    return true;
  }
  // Plays the next step, if there is one.
  void PlayNext(platform::Keyboard& keyboard) {
    if (steps.empty()) return;
    auto step = std::move(steps.front());
    steps.pop_front();
    step(keyboard);
  }

  platform::MemoryBackend& user_backend;
  std::deque<std::function<void(platform::Keyboard&)>> steps;
  int waits = 0;
};

}  // namespace test_support
