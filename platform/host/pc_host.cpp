/*
 * Builds the emulated PC with its backend, on a screen mapped from a parent process or without
 * shared memory. StartConsolePc tries AttachToStation first and takes null to mean that no parent
 * screen can be used. CreateSharedScreen is the other end: it makes the memory and publishes the
 * descriptor that AttachParentScreen later maps.
 */
#include "platform/host/pc_host.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <string>

#include "platform/host/stdin_backend.h"

namespace platform {

// The Pc was built on the backend and the shared screen, so it goes first and the mapping last.
Host::~Host() {
  pc_.reset();
  backend_.reset();
  if (shared_ != nullptr) munmap(shared_, sizeof(ScreenState));
}

ScreenState* AttachParentScreen() {
  int fd = InheritedScreenHandle();
  if (fd < 0) return nullptr;
  void* memory = mmap(nullptr, sizeof(ScreenState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* state = static_cast<ScreenState*>(memory);
  // The variable holds only a number, so the mapping is accepted only if it carries the magic of a
  // default ScreenState.
  if (state->magic != ScreenState{}.magic) {
    munmap(memory, sizeof(ScreenState));
    return nullptr;
  }
  return state;
}

ScreenState* CreateSharedScreen() {
  // Flags of 0 leave close-on-exec off, so the descriptor keeps its number across exec.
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
  // The descriptor stays open after the mapping is made, because children need it to map the same
  // memory.
  HandScreenToChildren(fd);
  return new (memory) ScreenState();
}

std::unique_ptr<Host> AttachToStation(const PcSettings& settings) {
  ScreenState* parent = AttachParentScreen();
  if (parent == nullptr) return nullptr;
  auto host = std::make_unique<Host>();
  // From here the Host owns the mapping and unmaps it in its destructor.
  host->shared_ = parent;
  host->attached_ = true;
  host->backend_ = std::make_unique<StdinBackend>();
  host->pc_ = std::make_unique<Pc>(host->clock_, *host->backend_, parent, settings);
  return host;
}

std::unique_ptr<PcHost> StartConsolePc() {
  PcSettings settings = ReadHostSettings().pc;
  if (std::unique_ptr<Host> attached = AttachToStation(settings)) return attached;
  auto host = std::make_unique<Host>();
  host->backend_ = std::make_unique<StdinBackend>();
  host->pc_ = std::make_unique<Pc>(host->clock_, *host->backend_, nullptr, settings);
  return host;
}

}  // namespace platform
