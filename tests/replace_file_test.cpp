// A file replaced whole in a directory other than the current one (the
// published map's): a run killed half-way leaves the old file, a link at the
// name is replaced rather than written through, and a directory that is not
// there says so. The temporary copy's own cases are those of SENSOR.STA.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/host/files.h"
#include "tests/station_dir.h"

namespace {

namespace fs = std::filesystem;

// A child that writes a file larger than it may: with SIGXFSZ at its default
// it is killed in the middle of the write; with the signal ignored the
// write fails with EFBIG.
TEST(ReplaceFile, CutOffHalfWayTheOldFileStaysWhole) {
  test_support::StationDir station;
  fs::create_directory("pub");
  const std::string name = "pub/states.csv", temp = "pub/states.csv.new";
  const std::string old_bytes(3000, 'o');
  const std::string new_bytes(100000, 'n');
  for (bool killed : {true, false}) {
    station.Write(name, old_bytes);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
      rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      _exit(platform::ReplaceFile(name, temp, new_bytes) == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (killed) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
      EXPECT_EQ(fs::file_size(temp), 4096u) << "the cut-off copy";
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a failed write reports EFBIG";
      EXPECT_FALSE(fs::exists(temp)) << "a failed copy is removed";
    }
    EXPECT_EQ(station.Read(name), old_bytes) << (killed ? "killed" : "failed");
    // The next run does not trust what the cut-off one left.
    ASSERT_EQ(platform::ReplaceFile(name, temp, new_bytes), 0);
    EXPECT_EQ(station.Read(name), new_bytes);
    EXPECT_FALSE(fs::exists(temp));
  }
}

TEST(ReplaceFile, ALinkAtTheNameIsReplacedAndAMissingDirectoryNamed) {
  test_support::StationDir station;
  fs::create_directory("pub");
  station.Write("outside", "not yours");
  fs::create_symlink("../outside", "pub/map.png");
  ASSERT_EQ(platform::ReplaceFile("pub/map.png", "pub/map.png.new", "newer"), 0);
  EXPECT_EQ(station.Read("outside"), "not yours");
  EXPECT_EQ(station.Read("pub/map.png"), "newer");
  EXPECT_FALSE(fs::is_symlink("pub/map.png"));
  EXPECT_EQ(platform::ReplaceFile("no/such/dir/index.html", "no/such/dir/index.html.new", "x"), ENOENT);
}

}  // namespace
