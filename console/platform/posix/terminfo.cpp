// The terminal database's folders searched for TERM's compiled entry, read into one buffer
// of the program's own and handed to the entry's reader (console/model/terminfo_entry.h).
//
// The folders, in order: TERMINFO, ~/.terminfo, those of TERMINFO_DIRS (where an empty part
// stands for the system's folders), then the system's folders, where Debian- and RPM-based
// systems keep the database. In each, the entry is under its name's first letter, or under
// that letter's hexadecimal code, as macOS keeps it. An entry that is not whole counts as
// none, and the search goes on.
#include "console/platform/posix/terminfo.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "console/model/terminfo_entry.h"

namespace console {
namespace {

constexpr const char* kSystemFolders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/lib/terminfo",
                                          "/usr/share/terminfo"};

// The search's state: the entry's name, the file's bytes and the table they give.
struct EntrySearch {
  const char* term;
  uint8_t bytes[kLongestEntry + 1];
  char path[PATH_MAX];
  bool systemFoldersSearched;
  OutputCapabilities found;
} entrySearch;

// Reads the file at entrySearch.path whole into entrySearch.bytes; its length, or -1 where it
// cannot be read. A file longer than any entry reads as kLongestEntry + 1 bytes.
int ReadEntryFile() {
  int fd = open(entrySearch.path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  size_t length = 0;
  while (length < sizeof entrySearch.bytes) {
    ssize_t n = read(fd, entrySearch.bytes + length, sizeof entrySearch.bytes - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return -1;
    }
    if (n == 0) break;
    length += static_cast<size_t>(n);
  }
  close(fd);
  return static_cast<int>(length);
}

// Whether the file at entrySearch.path is a whole entry; its table is then in found.
bool TakeEntryFile() {
  int length = ReadEntryFile();
  return length >= 0 &&
         CapabilitiesOfEntry(std::span(entrySearch.bytes, static_cast<size_t>(length)),
                             entrySearch.found);
}

// Whether `folder` holds the entry under `letterFolder` ("x" or its code "78").
bool TakeEntryUnder(std::string_view folder, const char* letterFolder) {
  int length =
      std::snprintf(entrySearch.path, sizeof entrySearch.path, "%.*s/%s/%s",
                    static_cast<int>(folder.size()), folder.data(), letterFolder, entrySearch.term);
  if (length < 0 || static_cast<size_t>(length) >= sizeof entrySearch.path) return false;
  return TakeEntryFile();
}

bool TakeEntryFrom(std::string_view folder) {
  if (folder.empty()) return false;
  unsigned char first = static_cast<unsigned char>(entrySearch.term[0]);
  char letter[2] = {static_cast<char>(first), '\0'};
  char code[3];
  std::snprintf(code, sizeof code, "%02x", first);
  return TakeEntryUnder(folder, letter) || TakeEntryUnder(folder, code);
}

bool TakeEntryFromSystemFolders() {
  if (entrySearch.systemFoldersSearched) return false;
  entrySearch.systemFoldersSearched = true;
  for (const char* folder : kSystemFolders)
    if (TakeEntryFrom(folder)) return true;
  return false;
}

bool TakeEntryFromHome() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return false;
  char folder[PATH_MAX];
  int length = std::snprintf(folder, sizeof folder, "%s/.terminfo", home);
  return length > 0 && static_cast<size_t>(length) < sizeof folder && TakeEntryFrom(folder);
}

// The folders of a TERMINFO_DIRS list, in its order; an empty part is the system's folders.
bool TakeEntryFromList(const char* list) {
  if (list == nullptr) return false;
  std::string_view rest = list;
  while (true) {
    size_t colon = rest.find(':');
    std::string_view part = rest.substr(0, colon);
    if (part.empty() ? TakeEntryFromSystemFolders() : TakeEntryFrom(part)) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// A name that could leave the database's folders is no terminal's.
bool IsEntryName(const char* term) {
  return term != nullptr && term[0] != '\0' && std::strchr(term, '/') == nullptr;
}

}  // namespace

const OutputCapabilities* ReadTerminalDatabase() {
  entrySearch.term = std::getenv("TERM");
  if (!IsEntryName(entrySearch.term)) return nullptr;
  entrySearch.systemFoldersSearched = false;
  const char* own = std::getenv("TERMINFO");
  bool found = (own != nullptr && TakeEntryFrom(own)) || TakeEntryFromHome() ||
               TakeEntryFromList(std::getenv("TERMINFO_DIRS")) || TakeEntryFromSystemFolders();
  return found ? &entrySearch.found : nullptr;
}

}  // namespace console
