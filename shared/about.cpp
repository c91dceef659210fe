/*
 * Answers a lone --help or --version on standard output; the result tells the caller whether the
 * command line was used up that way.
 */
#include "shared/about.h"

#include <cstdio>

namespace shared {

std::string_view StationVersion() { return PELORIX_VERSION; }

bool AnswerAboutRequest(int argc, const char* const* argv, std::string_view name, std::string_view help) {
  if (argc != 2) return false;
  const std::string_view word = argv[1];
  if (word == "--help") {
    std::fwrite(help.data(), 1, help.size(), stdout);
  } else if (word == "--version") {
    // A string_view need not end in NUL, so each is printed by its length.
    std::printf("%.*s %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(StationVersion().size()),
                StationVersion().data());
  } else {
    return false;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace shared
