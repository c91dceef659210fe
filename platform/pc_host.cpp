/*
 * Builds the Pc a program runs on and shares one screen between processes through a memory file
 * whose descriptor number travels in the environment. CreateSharedScreen publishes it, and
 * AttachParentScreen maps it in a started program. StartConsolePc tries to attach first and
 * otherwise makes a Pc without a shared screen.
 */
#include "platform/pc_host.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "platform/stdin_backend.h"

namespace platform {

namespace {
// The variable that hands the station's screen to the programs it runs.
constexpr const char* kScreenVariable = "PELORIX_SCREEN_FD";
}  // namespace

Host::~Host() {
  // The Pc refers to the backend and the shared screen, so it goes first and the mapping last.
  pc_.reset();
  backend_.reset();
  if (shared_ != nullptr) munmap(shared_, sizeof(ScreenState));
}

ScreenState* AttachParentScreen() {
  const char* value = std::getenv(kScreenVariable);
  if (value == nullptr) return nullptr;
  int fd = std::atoi(value);
  void* memory = mmap(nullptr, sizeof(ScreenState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* state = static_cast<ScreenState*>(memory);
  // Other memory can map without error too; the magic number tells a station's screen from it.
  if (state->magic != ScreenState{}.magic) {
    munmap(memory, sizeof(ScreenState));
    return nullptr;
  }
  return state;
}

ScreenState* CreateSharedScreen() {
  // With no close-on-exec flag the descriptor stays open in the programs started later, where its
  // number must still be valid.
  int fd = memfd_create("pelorix-screen", 0);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, sizeof(ScreenState)) != 0) {
    close(fd);
    return nullptr;
  }
  void* memory = mmap(nullptr, sizeof(ScreenState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  setenv(kScreenVariable, std::to_string(fd).c_str(), 1);
  // Constructing in place fills the zeroed mapping with the initial state, including the magic
  // number checked on attaching.
  return new (memory) ScreenState();
}

std::unique_ptr<Host> AttachToStation(const PcSettings& settings) {
  ScreenState* parent = AttachParentScreen();
  if (parent == nullptr) return nullptr;
  auto host = std::make_unique<Host>();
  host->shared_ = parent;
  host->attached_ = true;
  host->backend_ = std::make_unique<StdinBackend>();
  host->pc_ = std::make_unique<Pc>(host->clock_, *host->backend_, parent, settings);
  return host;
}

std::unique_ptr<PcHost> StartConsolePc() {
  PcSettings settings = ReadPcSettings();
  if (std::unique_ptr<Host> attached = AttachToStation(settings)) return attached;
  auto host = std::make_unique<Host>();
  host->backend_ = std::make_unique<StdinBackend>();
  host->pc_ = std::make_unique<Pc>(host->clock_, *host->backend_, nullptr, settings);
  return host;
}

}  // namespace platform
