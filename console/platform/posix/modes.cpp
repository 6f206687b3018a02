#include "console/platform/posix/modes.h"

#include <unistd.h>

#include <initializer_list>

#include "console/model/keys.h"

namespace console {

namespace {

constexpr cc_t kBreakCharacter = kBreakKey;

}  // namespace

termios RawModes(const termios& saved, bool signalCharacters) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  if (signalCharacters) raw.c_lflag |= ISIG;
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VINTR] = kBreakCharacter;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// No end-of-file character, since on the terminal the input ends only when the terminal does.
// Control keys echo as themselves, not as pictures: the keys the line ignores (Ctrl-C, Ctrl-Z)
// then show nothing, and the break shows only the program's own "^C". Without signal
// characters the break key ends the line, so that it is read at once.
termios LineModes(const termios& saved, const termios& raw) {
  termios line = saved;
  line.c_iflag &= ~static_cast<tcflag_t>(ISTRIP);
  line.c_lflag =
      (line.c_lflag & ~static_cast<tcflag_t>(ISIG | ECHOCTL)) | ICANON | (raw.c_lflag & ISIG);
  line.c_cflag = raw.c_cflag;
  for (int c : {VINTR, VQUIT, VSUSP}) line.c_cc[c] = raw.c_cc[c];
  line.c_cc[VEOF] = _POSIX_VDISABLE;
  if ((raw.c_lflag & ISIG) == 0) line.c_cc[VEOL] = kBreakCharacter;
  return line;
}

// Its interrupt character then shows only as the break's own "^C".
termios QuietModes(const termios& saved) {
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  return quiet;
}

termios WithOwnOutputProcessing(const termios& raw, const termios& saved) {
  termios plain = raw;
  plain.c_oflag = saved.c_oflag;
  return plain;
}

}  // namespace console
