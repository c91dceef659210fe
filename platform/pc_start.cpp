#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/memory_backend.h"
#include "platform/pc.h"
#include "platform/sdl_backend.h"
#include "platform/stdin_backend.h"

namespace platform {

namespace {

// The variable that hands the station's screen to the programs it runs.
constexpr const char* kScreenVariable = "PELORIX_SCREEN_FD";

class Host final : public PcHost {
 public:
  Pc& pc() override { return *pc_; }
  bool attached() const override { return attached_; }
  ~Host() override {
    pc_.reset();
    backend_.reset();
    if (shared_ != nullptr) munmap(shared_, sizeof(ScreenState));
  }

  SystemClock clock_;
  std::unique_ptr<Backend> backend_;
  ScreenState* shared_ = nullptr;
  std::unique_ptr<Pc> pc_;
  bool attached_ = false;
};

ScreenState* AttachParentScreen() {
  const char* value = std::getenv(kScreenVariable);
  if (value == nullptr) return nullptr;
  int fd = std::atoi(value);
  void* memory = mmap(nullptr, sizeof(ScreenState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) return nullptr;
  auto* state = static_cast<ScreenState*>(memory);
  if (state->magic != ScreenState{}.magic) {
    munmap(memory, sizeof(ScreenState));
    return nullptr;
  }
  return state;
}

// A screen in shared memory whose descriptor the programs run by the shell inherit.
ScreenState* CreateSharedScreen() {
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
  return new (memory) ScreenState();
}

}  // namespace

std::unique_ptr<PcHost> StartPc(PcRole role) {
  auto host = std::make_unique<Host>();
  PcSettings settings = ReadPcSettings();
  if (ScreenState* parent = AttachParentScreen()) {
    host->shared_ = parent;
    host->attached_ = true;
    host->backend_ = std::make_unique<StdinBackend>();
    host->pc_ = std::make_unique<Pc>(host->clock_, *host->backend_, parent, settings);
    return host;
  }
  if (role == PcRole::kConsole) {
    host->backend_ = std::make_unique<StdinBackend>();
  } else if (settings.backend == BackendKind::kMemory) {
    host->backend_ = std::make_unique<MemoryBackend>(host->clock_);
  } else {
    std::string error;
    host->backend_ = SdlBackend::Open(settings, &error);
    if (host->backend_ == nullptr) {
      std::fprintf(stderr, "No window could be opened (%s). Is there a display? "
                           "PELORIX_BACKEND=memory runs without one.\n", error.c_str());
      return nullptr;
    }
  }
  if (role == PcRole::kStation) host->shared_ = CreateSharedScreen();
  host->pc_ = std::make_unique<Pc>(host->clock_, *host->backend_, host->shared_, settings);
  return host;
}

}  // namespace platform
