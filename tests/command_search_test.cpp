// The shell's search for a program (the current directory, the running
// program's, then PATH) never runs a program that another user could have
// put or changed in its place: such a place is passed over, and said so once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/shell.h"
#include "platform/pc/clock.h"
#include "platform/pc/memory_backend.h"
#include "platform/pc/pc.h"
#include "station_dir.h"

namespace fs = std::filesystem;

namespace {

// Each case of the first test puts a script of one name in the station directory and in a PATH
// directory, and the script that runs writes its own word into the file ran, which tells the
// copies apart. Owners and modes are then varied, and the text on stderr is checked along with the
// choice. The second test leaves one copy in a directory open to all and expects the lookup to
// give an empty name. Both replace PATH for the whole process and put the old value back at their
// end.
constexpr uid_t kStranger = 65534;  // nobody

// An owner of 0 means no chown is done, so the entry keeps the user running the test as its owner.
struct Case {
  const char* what;
  mode_t station_mode;   // the current directory's
  uid_t station_owner;
  mode_t program_mode;   // the program's there
  uid_t program_owner;
  bool through_link;     // the name there is a link to a program in a stranger's directory
  bool runs_there;       // else the trusted one on PATH runs
};

TEST(CommandSearch, PlacesAnotherUserCouldChangeArePassedOver) {
  const Case cases[] = {
      {"the user's own station", 0755, 0, 0755, 0, false, true},
      {"a station anyone may write", 0777, 0, 0755, 0, false, false},
      {"a station its group may write", 0775, 0, 0755, 0, false, false},
      {"a station of another user", 0755, kStranger, 0755, 0, false, false},
      {"a program of another user", 0755, 0, 0755, kStranger, false, false},
      {"a program anyone may write", 0755, 0, 0757, 0, false, false},
      {"a link into another user's directory", 0755, 0, 0755, 0, true, false},
  };
  // Giving a file to another user takes root. Without it the two cases with kStranger as owner are
  // left out, and the link case opens the directory by its mode instead.
  const bool root = geteuid() == 0;
  test_support::StationDir top;
  const fs::path bin = top.path() / "bin", station = top.path() / "station", theirs = top.path() / "theirs";
  fs::create_directories(bin);
  fs::create_directories(theirs);
  chmod(top.path().c_str(), 0755);
  // Copied into a string, since setenv may invalidate the pointer getenv gave.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", bin.c_str(), 1);
  platform::FakeClock clock;
  platform::MemoryBackend backend(clock);
  platform::Pc pc(clock, backend);
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!root && (c.station_owner != 0 || c.program_owner != 0)) continue;  // needs another user
    // Numbers count only the cases that run, so the link case is probe-7 for root and probe-5
    // otherwise. A name of its own keeps each case's notice apart from earlier ones.
    const std::string name = "probe-" + std::to_string(++number);
    auto put = [&](const fs::path& path, const std::string& says) {
      top.Write(fs::relative(path, top.path()).string(), "#!/bin/sh\necho " + says + " > " + (top.path() / "ran").string() + "\n");
      chmod(path.c_str(), 0755);
    };
    put(bin / name, "trusted");
    // Starting from a new directory drops the owner, mode and files of the previous case.
    fs::remove_all(station);
    fs::create_directory(station);
    if (c.through_link) {
      put(theirs / name, "theirs");
      if (root) {
        ASSERT_EQ(chown(theirs.c_str(), kStranger, kStranger), 0);
      } else {
        chmod(theirs.c_str(), 0777);
      }
      fs::create_symlink(theirs / name, station / name);
    } else {
      put(station / name, "station");
      chmod((station / name).c_str(), c.program_mode);
      if (c.program_owner != 0) {
        ASSERT_EQ(chown((station / name).c_str(), c.program_owner, c.program_owner), 0);
      }
    }
    chmod(station.c_str(), c.station_mode);
    if (c.station_owner != 0) {
      ASSERT_EQ(chown(station.c_str(), c.station_owner, c.station_owner), 0);
    }
    fs::current_path(station);
    // A ran file left by the previous case could otherwise pass for this one's result.
    top.Remove("ran");

    testing::internal::CaptureStderr();
    platform::ShellReport report = platform::RunCommand(pc, name);
    platform::RunCommand(pc, name);  // said once only
    const std::string said = testing::internal::GetCapturedStderr();
    fs::current_path(top.path());
    EXPECT_EQ(report.status, platform::ShellReport::Status::kRan);
    EXPECT_EQ(top.Read("ran"), c.runs_there ? "station\n" : "trusted\n");
    if (c.runs_there) {
      EXPECT_EQ(said, "");
    } else {
      // The first search accepts the line only at position 0; the second starts at position 1, so
      // it finds only a repeat.
      const std::string line = "Not running ./" + name + ": ";
      EXPECT_EQ(said.rfind(line, 0), 0u) << said;
      EXPECT_EQ(said.find(line, 1), std::string::npos) << "said more than once: " << said;
      EXPECT_NE(said.find("; looking further\n"), std::string::npos) << said;
    }
    chmod(station.c_str(), 0755);
    chmod(theirs.c_str(), 0755);
  }
  setenv("PATH", old_path.c_str(), 1);
}

// Nowhere trusted: the command is not found, as if it were nowhere.
TEST(CommandSearch, OnlyAnUntrustedCopyIsNoCommand) {
  test_support::StationDir station;
  chmod(station.path().c_str(), 0777);
  station.Write("probe-only-here", "#!/bin/sh\nexit 0\n", true);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // With no such directory, PATH offers no second copy to fall back on.
  setenv("PATH", "/nonexistent", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::FindCommand("probe-only-here"), "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Not running ./probe-only-here: the directory . can be written by others"), std::string::npos)
      << said;
  setenv("PATH", old_path.c_str(), 1);
  chmod(station.path().c_str(), 0700);
}

}  // namespace
