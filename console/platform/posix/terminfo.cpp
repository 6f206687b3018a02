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
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "console/model/terminfo_entry.h"

namespace console {
namespace {

constexpr const char* kSystemFolders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/lib/terminfo",
                                          "/usr/share/terminfo"};

// The search's state: the entry's name, the table its entry gives, and one buffer for the path
// of a file tried and then for that file's bytes, since a path is needed only until its file
// is open. The small values and the start of the buffer share the structure's first page, so
// that an entry of a few kilobytes, as nearly every one is, touches that page alone.
struct alignas(4096) EntrySearch {
  const char* term;
  bool systemFoldersSearched;
  OutputCapabilities found;
  uint8_t bytes[kLongestEntry + 1 > PATH_MAX ? kLongestEntry + 1 : PATH_MAX];
};

constinit EntrySearch entrySearch{};

// The path being built, in the buffer the file's bytes then take.
char* Path() {
  return reinterpret_cast<char*>(entrySearch.bytes);
}

// Reads the file at Path() whole into entrySearch.bytes; its length, or -1 where it cannot be
// read. A file longer than any entry reads as kLongestEntry + 1 bytes.
int ReadEntryFile() {
  int fd = open(Path(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  constexpr size_t kMost = kLongestEntry + 1;
  size_t length = 0;
  while (length < kMost) {
    ssize_t n = read(fd, entrySearch.bytes + length, kMost - length);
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

// Whether the file at Path() is a whole entry; its table is then in found.
bool TakeEntryFile() {
  int length = ReadEntryFile();
  return length >= 0 &&
         CapabilitiesOfEntry(std::span(entrySearch.bytes, static_cast<size_t>(length)),
                             entrySearch.found);
}

// Whether the folder `folder` followed by `below` ("" or "/.terminfo") holds the entry under
// `letterFolder` ("x" or its code "78"). A path that would not fit names no file.
bool TakeEntryUnder(std::string_view folder, std::string_view below,
                    std::string_view letterFolder) {
  const std::string_view parts[] = {folder, below, "/", letterFolder, "/", entrySearch.term};
  size_t length = 0;
  for (std::string_view part : parts) {
    if (length + part.size() >= PATH_MAX) return false;
    std::memcpy(Path() + length, part.data(), part.size());
    length += part.size();
  }
  Path()[length] = '\0';
  return TakeEntryFile();
}

bool TakeEntryFrom(std::string_view folder, std::string_view below = "") {
  if (folder.empty()) return false;
  constexpr char kHexDigits[] = "0123456789abcdef";
  unsigned char first = static_cast<unsigned char>(entrySearch.term[0]);
  const char letter[] = {static_cast<char>(first)};
  const char code[] = {kHexDigits[first >> 4], kHexDigits[first & 0xF]};
  return TakeEntryUnder(folder, below, std::string_view(letter, 1)) ||
         TakeEntryUnder(folder, below, std::string_view(code, 2));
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
  return home != nullptr && TakeEntryFrom(home, "/.terminfo");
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
