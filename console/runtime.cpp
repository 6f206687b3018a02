#include "console/runtime.h"

#include "console/break.h"
#include "console/console.h"
#include "console/model/charset.h"
#include "console/model/language.h"
#include "console/platform/device.h"
#include "console/platform/encoding.h"
#include "console/platform/filesystem.h"
#include "console/platform/messages.h"
#include "console/platform/process.h"
#include "console/textfile.h"

namespace console {
namespace {

Charset terminalCharset;

// A 16-bit hash of the file's own name, so that a site's place does not depend on the
// folder it was built in.
uint16_t FileHash(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/') name = p + 1;
  uint32_t h = 2166136261u;
  for (const char* p = name; *p != '\0'; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  return static_cast<uint16_t>(h ^ (h >> 16));
}

void PutHex4(char* out, uint16_t v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 3; i >= 0; --i, v = static_cast<uint16_t>(v >> 4)) out[i] = kHex[v & 15];
}

// The standard streams' character set, built at the first message.
const Charset& MessagesCharset() {
  static Charset charset;
  static bool built = false;
  if (!built) {
    BuildCharset(charset, StandardStreamsCodeset());
    built = true;
  }
  return charset;
}

}  // namespace

void InitConsole() {
  TerminalFacts facts = OpenTerminal();
  BuildCharset(terminalCharset, facts.codeset);
  StartTextFiles(PlatformFileSystem(), terminalCharset, facts.screenOnStandardOutput);
  StartConsole(facts, terminalCharset);
}

uint32_t SiteLocation(const char* file, int line) {
  return (static_cast<uint32_t>(FileHash(file)) << 16) | (static_cast<uint32_t>(line) & 0xFFFF);
}

void CheckIo(const char* file, int line) {
  if (PendingIoError == 0) return;
  // A file operation that the break cut short ends as the break does.
  if (BreakNoted()) TakePendingBreak();
  RuntimeErrorStop(PendingIoError, SiteLocation(file, line));
}

ErrorMessage FormatRuntimeError(uint16_t code, uint32_t location) {
  ErrorMessage m{"Runtime error ", 14};
  m.chars[m.size++] = static_cast<char>('0' + code / 100 % 10);
  m.chars[m.size++] = static_cast<char>('0' + code / 10 % 10);
  m.chars[m.size++] = static_cast<char>('0' + code % 10);
  for (char c : {' ', 'a', 't', ' '}) m.chars[m.size++] = c;
  PutHex4(m.chars + m.size, static_cast<uint16_t>(location >> 16));
  m.size += 4;
  m.chars[m.size++] = ':';
  PutHex4(m.chars + m.size, static_cast<uint16_t>(location & 0xFFFF));
  m.size += 4;
  for (char c : {'.', '\r', '\n'}) m.chars[m.size++] = c;
  return m;
}

void RuntimeErrorStop(uint16_t code, uint32_t location) {
  CloseConsole();
  ErrorMessage m = FormatRuntimeError(code, location);
  // To standard output itself, not through the console, which is closed by now; to standard
  // error where standard output cannot take it (a full device).
  const auto* bytes = reinterpret_cast<const uint8_t*>(m.chars);
  if (!WriteStandardOutput(bytes, m.size))
    WriteStandardStream(StandardStream::Errors, bytes, m.size);
  EndProcess(code);
}

bool MessagesInRussian() {
  const Charset& charset = MessagesCharset();
  // Code page 866's Russian letters run from А (0x80) to п (0xAF) and from р (0xE0) to я.
  for (int b = 0x80; b < 0xF0; ++b)
    if ((b < 0xB0 || b >= 0xE0) && charset.length[b] == 0) return false;
  return NamesRussianLanguage(MessagesLocale());
}

void WriteMessage(StandardStream stream, TextView text) {
  const Charset& charset = MessagesCharset();
  uint8_t encoded[256];
  int size = 0;
  for (int i = 0; i < text.size; ++i) {
    if (size + kMaxEncodedBytes > static_cast<int>(sizeof encoded)) {
      WriteStandardStream(stream, encoded, size);
      size = 0;
    }
    uint8_t b = text.data[i];
    // The table holds what a screen cell shows, a glyph for a control byte; a line end here is
    // the stream's own.
    if (b == '\n') {
      for (const char* end = StandardStreamsLineEnd(); *end != '\0'; ++end)
        encoded[size++] = static_cast<uint8_t>(*end);
    } else if (charset.length[b] == 0) {
      encoded[size++] = '?';
    } else {
      for (int k = 0; k < charset.length[b]; ++k) encoded[size++] = charset.bytes[b][k];
    }
  }
  WriteStandardStream(stream, encoded, size);
}

void EndBeforeConsole(uint8_t status) {
  EndProcess(status);
}

void EndProgram(uint8_t status) {
  CloseConsole();
  // The last of the console's output refused by a full device is the end's own failure.
  if (PendingIoError != 0) RuntimeErrorStop(PendingIoError, SiteLocation(__FILE__, __LINE__));
  EndProcess(status);
}

}  // namespace console
