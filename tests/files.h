// Files as the tests read them: whole, byte for byte; the golden files of the fixtures folder;
// and a scratch folder for one run of the program.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testing_support {

// The bytes of the file at `path`; empty when there is none.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The bytes of this system's own compiled terminal entry `term`, from whichever of its
// folders holds it; empty when none does.
inline std::string SystemTerminalEntry(const std::string& term) {
  for (const char* folder : {"/lib/terminfo", "/usr/share/terminfo", "/etc/terminfo"}) {
    std::string bytes = ReadWholeFile(std::string(folder) + "/" + term[0] + "/" + term);
    if (!bytes.empty()) return bytes;
  }
  return "";
}

// The lines of `text`, each without its LF; a last line without one counts too.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A folder of its own under /tmp for one test or one run, removed with everything in it when
// it goes; `path()` is empty when none could be made.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/dopkod-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

#ifdef DOPKOD_FIXTURES
// A golden file of the tests' fixtures folder, byte for byte. One that is not there stops the
// run at once: an empty golden file would let a comparison with it pass unseen.
inline std::string Fixture(const std::string& name) {
  std::string path = std::string(DOPKOD_FIXTURES) + "/" + name;
  if (!std::ifstream(path)) {
    std::fprintf(stderr, "the golden file %s is missing\n", path.c_str());
    std::abort();
  }
  return ReadWholeFile(path);
}

// A golden file of lines "key<TAB>text", in its order; a line without a tab is left out.
inline std::vector<std::pair<std::string, std::string>> FixtureTable(const std::string& name) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& line : SplitLines(Fixture(name))) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) entries.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return entries;
}

// The program's prompt or message named `name` in prompts.txt, as it writes it (UTF-8,
// trailing blanks kept). A name the file does not hold stops the run at once: an empty text
// would be found on any screen.
inline const std::string& Prompt(const std::string& name) {
  static const std::map<std::string, std::string> prompts = [] {
    std::map<std::string, std::string> byName;
    for (auto& [key, text] : FixtureTable("prompts.txt")) byName.emplace(key, text);
    return byName;
  }();
  auto found = prompts.find(name);
  if (found == prompts.end()) {
    std::fprintf(stderr, "prompts.txt holds no prompt named %s\n", name.c_str());
    std::abort();
  }
  return found->second;
}

// The same as a screen row shows it: without its trailing blanks.
inline std::string PromptRow(const std::string& name) {
  const std::string& text = Prompt(name);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
#endif

}  // namespace testing_support
