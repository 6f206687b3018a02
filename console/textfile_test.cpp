/*
 * Exercises text files from naming to closing, checking both the bytes that arrive and the code
 * left in PendingIoError. Tests on the TextFileTest fixture use real paths, while the fault and
 * standard-output tests use an in-memory file system that can fail a chosen operation or report
 * another kind of standard output. The usual order is StartConsole, AssignFile, RewriteFile or
 * AppendFile, the writes, then CloseFile. PendingIoError is shared by the whole process and keeps
 * its first failure, so a test that provokes one in this process sets it back to 0 at its end.
 */
#include "console/textfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "fake_device.h"
#include "files.h"

namespace console {
namespace {

using testing_support::FakeDevice;
using testing_support::ReadWholeFile;
using testing_support::StartConsole;

// googletest builds a new fixture object for each test, so every test has its own folder and a
// file that starts closed and unnamed.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so the pattern has to be a writable array, not a
    // string literal.
    char pattern[] = "/tmp/dopkod-files-XXXXXX";
    dir = mkdtemp(pattern);
    StartConsole(device);
  }
  void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
  // The view only points into the string, but the ShortText holds its own bytes, so a temporary
  // path may be passed. A path over 79 bytes would lose its tail and name another file.
  ShortText Name(const std::string& path) {
    return ToShortText(
        {reinterpret_cast<const uint8_t*>(path.data()), static_cast<int>(path.size())});
  }
  std::string dir;
  FakeDevice device;
  TextFile file;
};

TEST_F(TextFileTest, RewriteCreatesOrEmptiesWithTheUsualMode) {
  std::string path = dir + "/report.txt";
  // The umask takes bits off the mode asked for: 0666 without 022 is the 0644 expected below. It
  // belongs to the whole process, so the old one is put back afterwards.
  mode_t old = umask(022);
  AssignFile(file, Name(path));
  RewriteFile(file);
  WriteText(file, "abc"_cp866);
  CloseFile(file);
  umask(old);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(ReadWholeFile(path), "abc");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // The name survives CloseFile, so the file opens again without a second AssignFile.
  RewriteFile(file);
  CloseFile(file);
  EXPECT_EQ(ReadWholeFile(path), "") << "an existing file is emptied";
}

TEST_F(TextFileTest, DiskOutputWaitsForAFullBufferOrTheClose) {
  std::string path = dir + "/buffered.txt";
  AssignFile(file, Name(path));
  RewriteFile(file);
  WriteText(file, "0123456789"_cp866);
  EXPECT_EQ(ReadWholeFile(path), "") << "still in the buffer";
  // With the write above this makes 130 bytes: after twelve writes 120 wait in the buffer, the
  // thirteenth brings 8 more to fill it, and its last 2 stay until the close.
  for (int i = 0; i < 12; ++i) WriteText(file, "0123456789"_cp866);
  EXPECT_EQ(ReadWholeFile(path).size(), 128u) << "written when the 128-byte buffer fills";
  CloseFile(file);
  EXPECT_EQ(ReadWholeFile(path).size(), 130u);
  AppendFile(file);
  WriteChar(file, ';');
  CloseFile(file);
  EXPECT_EQ(ReadWholeFile(path).size(), 131u) << "appended at the end";
}

TEST_F(TextFileTest, OpeningFailuresGiveTheirCodes) {
  // The fourth name fills a ShortText exactly: 24 bytes of folder path, a slash and 54 letters
  // make 79. A missing file gives 2 on appending, while a missing folder on the way gives 3.
  struct Case {
    std::string name;
    bool append;
    uint16_t code;
  } cases[] = {
      {dir + "/missing.txt", true, 2},
      {dir + "/no/such/dir.txt", false, 3},
      {dir, false, 5},
      {dir + "/" + std::string(79 - dir.size() - 1, 'n'), true, 2},
      {dir + "/loop", false, 3},
      {dir + "/socket", false, 152},
      {dir + "/plain/under.txt", false, 3},  // a file where a folder should be
  };
  std::ofstream(dir + "/plain") << "a file";
  // The link names itself, relative to its own folder, so following it never reaches a file.
  ASSERT_EQ(symlink("loop", (dir + "/loop").c_str()), 0);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket", dir.c_str());
  // Binding alone creates the socket's entry in the folder; nothing needs to listen, because the
  // case only tries to open it as a file.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const Case& c : cases) {
    // Only the first failure is kept, so a code left by the previous case would hide this one's.
    PendingIoError = 0;
    AssignFile(file, Name(c.name));
    if (c.append)
      AppendFile(file);
    else
      RewriteFile(file);
    EXPECT_EQ(PendingIoError, c.code) << c.name;
    EXPECT_EQ(file.state, FileState::Closed) << "a failed open leaves it closed";
  }
  close(listener);
  PendingIoError = 0;
}

// Every operation of create, write and close failing in turn, with an error of each kind, as
// a platform's file system answers it (each platform's own table is tested in its folder).
TEST(TextFileFaults, EachOperationFailingGivesItsCode) {
  struct Case {
    int operation;
    FileError error;
    uint16_t code;
  } cases[] = {{1, kAccessDenied, 5},     {1, kTooManyOpenFiles, 4}, {1, kWriteProtected, 150},
               {2, kGeneralFailure, 162}, {2, kDiskFull, 101},       {3, kGeneralFailure, 162}};
  for (const Case& c : cases) {
    testing_support::MemoryFileSystem files;
    files.failAt = c.operation;
    files.failWith = c.error;
    FakeDevice device;
    // Nothing resets PendingIoError by hand between these cases, so each relies on StartConsole to
    // begin with no failure pending.
    StartConsole(device, OutputStyle::Plain, &files);
    TextFile file;
    AssignFile(file, ToShortText("r.txt"_cp866));
    RewriteFile(file);
    WriteText(file, "x"_cp866);  // buffered: written out at the close, operation 2
    // Runs even after a failed create or write; the code of that first failure has to survive it.
    CloseFile(file);
    EXPECT_EQ(PendingIoError, c.code) << "operation " << c.operation << ", error " << c.error;
  }
  PendingIoError = 0;
}

// A file operation that the break cut short ends the statement as the break does; a failure
// of its own keeps its code, and a break that came meanwhile is left for the console.
TEST(TextFileFaults, OnlyAnOperationTheBreakCutShortEndsAsTheBreak) {
  struct Case {
    const char* name;
    FileError error;
    bool breakOnDevice;
    int status;
  } cases[] = {
      {"the break cut the create short", kCallInterrupted, true, 255},
      {"the create failed on its own", kDiskFull, true, 101},
      {"the create failed, no break", kAccessDenied, false, 5},
  };
  for (const Case& c : cases) {
    // Each case runs in a child process, because CheckIo ends the process on a failure; the static
    // objects and the pending code there do not reach the next case.
    EXPECT_EXIT(
        {
          static FakeDevice device;
          static testing_support::MemoryFileSystem files;
          files.failAt = 1;
          files.failWith = c.error;
          device.breakPending = c.breakOnDevice;
          StartConsole(device, OutputStyle::Plain, &files);
          static TextFile file;
          AssignFile(file, ToShortText("r.txt"_cp866));
          RewriteFile(file);
          CheckIo();
        },
        testing::ExitedWithCode(c.status), "")
        << c.name;
  }
}

TEST_F(TextFileTest, AFullDeviceFailsTheWriteWith101) {
  AssignFile(file, Name("/dev/full"));
  RewriteFile(file);
  EXPECT_EQ(PendingIoError, 0);
  // One byte is far from filling the 128-byte buffer, so on a disk file it would wait there until
  // the close.
  WriteText(file, "x"_cp866);
  EXPECT_EQ(PendingIoError, 101) << "a device gets every operation at once";
  PendingIoError = 0;
}

TEST(StandardOutput, AnEmptyNameGoesThroughTheConsoleOnlyWhereStandardOutputIsItsScreen) {
  // In each row one of the two outputs gets the word and the other must stay empty, so text sent
  // to both places fails as well.
  struct Case {
    FileKind kind;        // what standard output is, as the file system tells
    bool screenOnOutput;  // the screen goes out on standard output too
    std::string screen;
    std::string standardOutput;
  } cases[] = {
      // In the terminal's encoding, through the console.
      {FileKind::Console, false, "Отчёт", ""},
      {FileKind::Disk, true, "Отчёт", ""},  // a transcript in a pipe or a file
      // Standard output alone gets the bytes: a pipe or a file, another terminal.
      {FileKind::Disk, false, "", testing_support::Cp866("Отчёт")},
      {FileKind::CharacterDevice, false, "", testing_support::Cp866("Отчёт")},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    device.screenOnStandardOutput = c.screenOnOutput;
    testing_support::MemoryFileSystem files;
    files.standardOutputKind = c.kind;
    StartConsole(device, OutputStyle::Plain, &files);
    TextFile file;
    AssignFile(file, ShortText{});
    RewriteFile(file);
    WriteText(file, "Отчёт"_cp866);
    CloseFile(file);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(testing_support::Shown(device), c.screen);
    EXPECT_EQ(files.standardOutput, c.standardOutput);
    EXPECT_EQ(file.state, FileState::Closed);
    EXPECT_TRUE(files.files.empty()) << "no file is created";
  }
}

TEST_F(TextFileTest, CyrillicNamesReachTheFileSystemInTheTerminalsEncoding) {
  // The name is held in code page 866, while the check below asks for its UTF-8 spelling, so the
  // test passes only if the name is converted on the way.
  std::string name = dir + "/" + testing_support::Cp866("отчёт.txt");
  AssignFile(file, Name(name));
  RewriteFile(file);
  CloseFile(file);
  EXPECT_EQ(access((dir + "/отчёт.txt").c_str(), F_OK), 0);
}

TEST(ShortText, KeepsTheFirst79BytesAndComparesLengthAndBytes) {
  std::string text(100, 'y');
  ShortText s = ToShortText({reinterpret_cast<const uint8_t*>(text.data()), 100});
  EXPECT_EQ(s.length, 79);
  EXPECT_TRUE(TextEquals(ToShortText("0"_cp866), "0"_cp866));
  EXPECT_FALSE(TextEquals(ToShortText(" 0"_cp866), "0"_cp866));
  EXPECT_FALSE(TextEquals(ToShortText("00"_cp866), "0"_cp866));
  // The lengths differ, 0 against 1, so an empty text does not equal "0".
  EXPECT_FALSE(TextEquals(ShortText{}, "0"_cp866));
}

}  // namespace
}  // namespace console
