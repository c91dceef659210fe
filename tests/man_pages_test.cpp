// The manual pages are the reference of FWYMAP.CFG's keys and of the
// PELORIX_* variables the programs read: every one the sources read is on
// a page, and every one on a page is read. The sources are scanned whole,
// so a key or a variable is found wherever it comes to be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Where each name was found: name -> the first file.
using Found = std::map<std::string, std::string>;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Collect(const std::string& text, const std::regex& pattern, const std::string& where, Found& found) {
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    found.emplace((*it)[1].str(), where);
}

// Each file under the folders of the programs' sources and installed
// scripts, with its path from the top of the tree.
template <typename Visit>
void EachSource(Visit visit) {
  const fs::path top = PELORIX_SOURCE_DIR;
  for (const char* folder : {"fwymap", "halvidor", "shared", "platform", "tools", "dist"}) {
    for (const auto& entry : fs::recursive_directory_iterator(top / folder)) {
      if (!entry.is_regular_file()) continue;
      visit(fs::relative(entry.path(), top), entry.path().extension().string(), Slurp(entry.path()));
    }
  }
}

// The keys the station reads from FWYMAP.CFG, and the variables the
// programs read: in C++ a quoted name, in an installed shell script $NAME.
struct Read {
  Found keys;
  Found variables;
};

Read ReadBySources() {
  static const std::regex key_entry(R"re(\{\s*"([a-z][a-z0-9_]*)"\s*,)re");
  static const std::regex quoted_variable(R"re("(PELORIX_[A-Z0-9_]+)")re");
  static const std::regex shell_variable(R"re(\$\{?(PELORIX_[A-Z0-9_]+))re");
  Read read;
  EachSource([&](const fs::path& path, const std::string& extension, const std::string& text) {
    const bool cpp = extension == ".cpp" || extension == ".h";
    // The key table of FWYMAP.CFG: {"name", ...} entries of a source about it.
    if (cpp && text.find("FWYMAP.CFG") != std::string::npos) Collect(text, key_entry, path, read.keys);
    if (text.find("PELORIX_") == std::string::npos) return;
    if (cpp) Collect(text, quoted_variable, path, read.variables);
    else if (text.rfind("#!", 0) == 0) Collect(text, shell_variable, path, read.variables);
  });
  return read;
}

// The entries (*name* alone on a line) of one section of the pages.
Found Entries(const std::string& section, const std::regex& name, const std::string& only_page = "") {
  Found found;
  for (const auto& entry : fs::directory_iterator(fs::path(PELORIX_SOURCE_DIR) / "docs" / "man")) {
    const std::string page = entry.path().filename().string();
    if (entry.path().extension() != ".scd" || (!only_page.empty() && page != only_page)) continue;
    std::istringstream lines(Slurp(entry.path()));
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
      if (line.rfind("# ", 0) == 0) inside = line == "# " + section;
      std::smatch match;
      if (inside && std::regex_match(line, match, name)) found.emplace(match[1].str(), page);
    }
  }
  return found;
}

void ExpectSame(const Found& read, const Found& documented, const std::string& what) {
  for (const auto& [name, file] : read)
    EXPECT_TRUE(documented.count(name)) << name << " is read by " << file << " but no manual page has it under " << what;
  for (const auto& [name, page] : documented)
    EXPECT_TRUE(read.count(name)) << name << " is under " << what << " in " << page << " but nothing reads it";
}

TEST(ManPages, EveryStationSettingIsOnTheSettingsPage) {
  const Read read = ReadBySources();
  // The scan finds the keys at all: the ones the station has had from the start.
  for (const char* key : {"refresh_minutes", "publish_dir", "mark_style", "kiosk"})
    EXPECT_TRUE(read.keys.count(key)) << "the scan of the sources found no key " << key;
  ExpectSame(read.keys, Entries("KEYS", std::regex(R"(\*([a-z][a-z0-9_]*)\*)"), "fwymap.cfg.5.scd"),
             "KEYS of FWYMAP.CFG(5)");
}

TEST(ManPages, EveryVariableOfTheProgramsIsOnAPage) {
  const Read read = ReadBySources();
  for (const char* variable : {"PELORIX_BACKEND", "PELORIX_LOCK_DIR", "PELORIX_STATION"})
    EXPECT_TRUE(read.variables.count(variable)) << "the scan of the sources found no " << variable;
  ExpectSame(read.variables, Entries("ENVIRONMENT", std::regex(R"(\*(PELORIX_[A-Z0-9_]+)\*)")), "ENVIRONMENT");
}

}  // namespace
