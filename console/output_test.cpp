// When the console's output reaches the device: held from one wait to the next and written
// there in one piece, before a key is read, before a file operation, and on the way out.
#include "console/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/model/frame.h"
#include "console/runtime.h"
#include "console/streams.h"
#include "fake_device.h"

namespace console {
namespace {

using testing_support::FakeDevice;
using testing_support::MemoryFileSystem;
using testing_support::StartConsole;

// Writes a prompt and reads the two numbers of a line typed key by key, as the dialogue does.
void PromptAndRead(const std::string& prompt) {
  WriteText(ConsoleOutput,
            {reinterpret_cast<const uint8_t*>(prompt.data()), static_cast<int>(prompt.size())});
  WriteLineEnd(ConsoleOutput);
  ReadInteger(ConsoleInput);
  ReadInteger(ConsoleInput);
  ReadLineEnd(ConsoleInput);
}

TEST(HeldOutput, GoesOutOnceBeforeEachReadAndOnceAtTheEnd) {
  struct Case {
    OutputStyle style;
    const char* calls;
  } cases[] = {
      // Each key's echo goes out before the next key is read.
      {OutputStyle::Drawn, "WRWRWRWRWRWRWRWRWRWRW"},
      // A line goes out once it ends: its keys are read with nothing to write between.
      {OutputStyle::Plain, "WRRRRWRRRRRRW"},
      // A device that takes cells is shown the screen where the others are written to.
      {OutputStyle::Cells, "SRSRSRSRSRSRSRSRSRSRS"},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    device.input = "5 7\r-5 -7\r";
    device.chunk = 1;  // every key its own read
    StartConsole(device, c.style);
    PromptAndRead("first");
    PromptAndRead("second");
    size_t writes = device.writes.size();
    WriteText(ConsoleOutput, "done"_cp866);
    WriteLineEnd(ConsoleOutput);
    EXPECT_EQ(device.writes.size(), writes) << "output with no wait after it is held";
    CloseConsole();
    EXPECT_EQ(device.calls, c.calls);
  }
}

TEST(HeldOutput, EachStyleClearsTheScreensMarksOnceItHasShownThem) {
  for (OutputStyle style : {OutputStyle::Drawn, OutputStyle::Cells, OutputStyle::Plain}) {
    FakeDevice device;
    StartConsole(device, style);
    for (int line = 0; line < 30; ++line) WriteLineEnd(ConsoleOutput);  // 25 rows: it scrolls
    WriteText(ConsoleOutput, "\a"_cp866);
    testing_support::Shown(device);
    EXPECT_EQ(Screen().bells, 0) << static_cast<int>(style);
    EXPECT_EQ(Screen().scrolled, 0) << static_cast<int>(style);
    EXPECT_FALSE(Screen().cleared) << static_cast<int>(style);
    CloseConsole();
  }
}

// More than a frame's worth of output with no wait between: what is held goes out before the
// device would hold more than a frame, and nothing is lost.
TEST(HeldOutput, MoreThanAFrameWithNoWaitBetweenGoesOutInFrames) {
  const std::string line(79, 'x');
  const int lines = kFrameCapacity / 80 + 100;
  for (OutputStyle style : {OutputStyle::Drawn, OutputStyle::Plain}) {
    SCOPED_TRACE(static_cast<int>(style));
    FakeDevice device;
    StartConsole(device, style);
    for (int i = 0; i < lines; ++i) {
      WriteText(ConsoleOutput,
                {reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size())});
      WriteLineEnd(ConsoleOutput);
    }
    WriteText(ConsoleOutput, "last"_cp866);
    testing_support::Shown(device);
    EXPECT_LE(device.mostHeld, static_cast<size_t>(kFrameCapacity));
    EXPECT_GE(device.writes.size(), 2u);
    EXPECT_TRUE(device.output.ends_with("last")) << device.output.substr(device.output.size() - 80);
    CloseConsole();
  }
}

TEST(HeldOutput, KeysTypedAheadShareOneWrite) {
  FakeDevice device;
  device.input = "5 7\r-5 -7\r";
  StartConsole(device, OutputStyle::Drawn);
  PromptAndRead("first");
  PromptAndRead("second");
  CloseConsole();
  EXPECT_EQ(device.calls, "WRW") << "one read brought both lines";
}

TEST(HeldOutput, EscOnATypedLineIsOneWrite) {
  FakeDevice device;
  device.input = std::string(60, 'x') + "\x1b\r";
  device.chunk = 1;
  StartConsole(device, OutputStyle::Drawn);
  ReadConsoleLine();
  testing_support::Shown(device);
  ASSERT_FALSE(device.writes.empty());
  const std::string& last = device.writes.back();
  EXPECT_EQ(std::count(last.begin(), last.end(), ' '), 60) << "the line's 60 rub-outs";
  EXPECT_TRUE(last.ends_with("\r\n")) << "and its end";
  EXPECT_EQ(testing_support::ScreenRow(1), "");
  EXPECT_EQ(device.calls.substr(device.calls.size() - 3), "RRW")
      << "Esc, and the Enter read after it while waiting for the rest of a sequence";
}

TEST(HeldOutput, GoesOutBeforeEveryFileOperation) {
  FakeDevice device;
  MemoryFileSystem files;
  files.calls = &device.calls;  // F for each file operation
  StartConsole(device, OutputStyle::Plain, &files);
  TextFile report;
  AssignFile(report, ToShortText("report.txt"_cp866));
  WriteText(ConsoleOutput, "before the create"_cp866);
  RewriteFile(report);
  WriteText(ConsoleOutput, "before the close"_cp866);
  WriteText(report, "record"_cp866);  // a disk file's buffer: no operation yet
  CloseFile(report);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(device.calls, "WFWFF") << "the create, then the buffer's write and the close";
  EXPECT_EQ(files.files["report.txt"], "record");
}

// A break that comes while held output goes out: the console takes it before it waits again.
struct BreakWhileShowing {
  const char* name;
  void (*next)();  // what would wait after the output
};

const BreakWhileShowing kBreaksWhileShowing[] = {
    {"a key", [] { ReadKey(); }},
    {"a file's create",
     [] {
       static TextFile report;
       AssignFile(report, ToShortText("report.txt"_cp866));
       RewriteFile(report);
       CheckIo();
     }},
};

TEST(HeldOutput, ABreakWhileItGoesOutWritesTheCaretCAndEndsBeforeTheNextWait) {
  static FakeDevice device;
  static MemoryFileSystem files;
  for (const BreakWhileShowing& c : kBreaksWhileShowing) {
    EXPECT_EXIT(
        {
          device.input = "typed ahead";
          device.breakWhileWriting = true;
          files.calls = &device.calls;
          StartConsole(device, OutputStyle::Plain, &files);
          std::atexit([] {
            std::fprintf(stderr, "calls[%s] writes[%s|%s]", device.calls.c_str(),
                         device.writes.at(0).c_str(), device.writes.at(1).c_str());
          });
          WriteText(ConsoleOutput, "held"_cp866);
          c.next();
        },
        testing::ExitedWithCode(255), "calls\\[WW\\] writes\\[held\\|\\^C\n\\]")
        << c.name;
  }
}

TEST(HeldOutput, ABreakAfterAnOutputOperationWritesWhatWasHeldThenTheCaretC) {
  static FakeDevice device;
  EXPECT_EXIT(
      {
        StartConsole(device, OutputStyle::Plain);
        std::atexit([] {
          std::fprintf(stderr, "calls[%s] output[%s]", device.calls.c_str(), device.output.c_str());
        });
        WriteText(ConsoleOutput, "first "_cp866);
        device.breakPending = true;
        WriteText(ConsoleOutput, "second"_cp866);
      },
      testing::ExitedWithCode(255), "calls\\[W\\] output\\[first second\\^C\n\\]");
}

}  // namespace
}  // namespace console
