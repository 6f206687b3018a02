#include "console/platform/posix/modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace console {
namespace {

// A terminal as a shell leaves it: line editing, echo, signals, flow control, CR to LF on
// input and LF to CR LF on output.
termios Cooked() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXOFF | BRKINT | IMAXBEL;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1C;
  t.c_cc[VSUSP] = 0x1A;
  t.c_cc[VEOF] = 0x04;
  t.c_cc[VEOL] = 0;
  t.c_cc[VERASE] = 0x7F;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;
  return t;
}

// One that strips the eighth bit, with parity and seven-bit bytes, and no signals at all.
termios SevenBit() {
  termios t = Cooked();
  t.c_iflag |= ISTRIP | INLCR | IGNCR | PARMRK;
  t.c_cflag = CS7 | PARENB | CREAD;
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  return t;
}

enum class Mode { RawWithSignals, RawWithoutSignals, Line, LineWithoutSignals, Quiet, Plain };

const char* const kModeNames[] = {
    "raw", "raw without signals", "line", "line without signals", "quiet", "plain"};

termios Make(Mode mode, const termios& saved) {
  termios withSignals = RawModes(saved, true);
  termios withoutSignals = RawModes(saved, false);
  switch (mode) {
    case Mode::RawWithSignals:
      return withSignals;
    case Mode::RawWithoutSignals:
      return withoutSignals;
    case Mode::Line:
      return LineModes(saved, withSignals);
    case Mode::LineWithoutSignals:
      return LineModes(saved, withoutSignals);
    case Mode::Quiet:
      return QuietModes(saved);
    case Mode::Plain:
      return WithOwnOutputProcessing(withSignals, saved);
  }
  return saved;
}

// One that another program left with no flags at all.
termios Bare() {
  termios t = Cooked();
  t.c_iflag = t.c_oflag = t.c_lflag = 0;
  return t;
}

// What a mode makes of a flag.
enum class Is { Off, On, AsFound };

struct Flag {
  const char* name;
  tcflag_t termios::*field;
  tcflag_t bit;
};

constexpr Flag kIXON{"IXON", &termios::c_iflag, IXON};
constexpr Flag kIXOFF{"IXOFF", &termios::c_iflag, IXOFF};
constexpr Flag kICRNL{"ICRNL", &termios::c_iflag, ICRNL};
constexpr Flag kISTRIP{"ISTRIP", &termios::c_iflag, ISTRIP};
constexpr Flag kBRKINT{"BRKINT", &termios::c_iflag, BRKINT};
constexpr Flag kOPOST{"OPOST", &termios::c_oflag, OPOST};
constexpr Flag kISIG{"ISIG", &termios::c_lflag, ISIG};
constexpr Flag kICANON{"ICANON", &termios::c_lflag, ICANON};
constexpr Flag kECHO{"ECHO", &termios::c_lflag, ECHO};
constexpr Flag kECHOE{"ECHOE", &termios::c_lflag, ECHOE};
constexpr Flag kECHOCTL{"ECHOCTL", &termios::c_lflag, ECHOCTL};
constexpr Flag kIEXTEN{"IEXTEN", &termios::c_lflag, IEXTEN};
constexpr Flag kPARENB{"PARENB", &termios::c_cflag, PARENB};

TEST(PosixModes, EachModeSetsTheFlagsItStandsFor) {
  struct Case {
    Mode mode;
    Flag flag;
    Is is;
  } cases[] = {
      // Raw: Ctrl-S and Ctrl-Q are keys, not a freeze of the screen; Enter comes as CR; the
      // screen's bytes go out as they are; the break signals only where the terminal may.
      {Mode::RawWithSignals, kIXON, Is::Off},
      {Mode::RawWithSignals, kIXOFF, Is::Off},
      {Mode::RawWithSignals, kICRNL, Is::Off},
      {Mode::RawWithSignals, kISTRIP, Is::Off},
      {Mode::RawWithSignals, kBRKINT, Is::Off},
      {Mode::RawWithSignals, kOPOST, Is::Off},
      {Mode::RawWithSignals, kISIG, Is::On},
      {Mode::RawWithSignals, kICANON, Is::Off},
      {Mode::RawWithSignals, kECHO, Is::Off},
      {Mode::RawWithSignals, kIEXTEN, Is::Off},
      {Mode::RawWithSignals, kPARENB, Is::Off},
      {Mode::RawWithoutSignals, kISIG, Is::Off},
      {Mode::RawWithoutSignals, kIXON, Is::Off},
      {Mode::RawWithoutSignals, kICANON, Is::Off},
      // Line: the terminal's own editing and echo as the user set them, flow control too.
      {Mode::Line, kICANON, Is::On},
      {Mode::Line, kECHO, Is::AsFound},
      {Mode::Line, kECHOE, Is::AsFound},
      {Mode::Line, kECHOCTL, Is::Off},
      {Mode::Line, kIXON, Is::AsFound},
      {Mode::Line, kICRNL, Is::AsFound},
      {Mode::Line, kOPOST, Is::AsFound},
      {Mode::Line, kISTRIP, Is::Off},
      {Mode::Line, kISIG, Is::On},
      {Mode::Line, kPARENB, Is::Off},
      {Mode::LineWithoutSignals, kISIG, Is::Off},
      {Mode::LineWithoutSignals, kICANON, Is::On},
      // Quiet: the line mode kept, no echo of any kind.
      {Mode::Quiet, kECHO, Is::Off},
      {Mode::Quiet, kECHOE, Is::Off},
      {Mode::Quiet, kECHOCTL, Is::Off},
      {Mode::Quiet, kICANON, Is::AsFound},
      {Mode::Quiet, kISIG, Is::AsFound},
      {Mode::Quiet, kIXON, Is::AsFound},
      // Plain text: raw keys, the terminal's own output processing.
      {Mode::Plain, kOPOST, Is::AsFound},
      {Mode::Plain, kIXON, Is::Off},
      {Mode::Plain, kICANON, Is::Off},
  };
  struct Found {
    const char* name;
    termios modes;
  } founds[] = {{"cooked", Cooked()}, {"seven-bit", SevenBit()}, {"bare", Bare()}};
  for (const Found& found : founds) {
    for (const Case& c : cases) {
      bool foundOn = (found.modes.*c.flag.field & c.flag.bit) != 0;
      bool on = c.is == Is::AsFound ? foundOn : c.is == Is::On;
      termios made = Make(c.mode, found.modes);
      SCOPED_TRACE(std::string(found.name) + ", " + kModeNames[static_cast<int>(c.mode)] + ", " +
                   c.flag.name);
      EXPECT_EQ((made.*c.flag.field & c.flag.bit) != 0, on);
    }
  }
}

TEST(PosixModes, TheBreakIsTheInterruptCharacterAndTheOtherSignalKeysAreKeys) {
  for (const termios& saved : {Cooked(), SevenBit()}) {
    termios raw = RawModes(saved, true);
    EXPECT_EQ(raw.c_cc[VINTR], 0x1C);
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // A read waits for one byte, however the terminal was set.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    termios line = LineModes(saved, raw);
    EXPECT_EQ(line.c_cc[VINTR], 0x1C);
    EXPECT_EQ(line.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_EQ(line.c_cc[VEOF], _POSIX_VDISABLE);
    EXPECT_EQ(line.c_cc[VERASE], saved.c_cc[VERASE]);
    EXPECT_EQ(line.c_cflag, raw.c_cflag);
    // Where the break signals, it needs no line end of its own.
    EXPECT_EQ(line.c_cc[VEOL], saved.c_cc[VEOL]);
    // Where it does not, it ends the typed line so that it is read at once.
    EXPECT_EQ(LineModes(saved, RawModes(saved, false)).c_cc[VEOL], 0x1C);
  }
}

}  // namespace
}  // namespace console
