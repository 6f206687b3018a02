#include "console/streams.h"

#include <algorithm>

#include "console/console.h"
#include "console/model/format.h"
#include "console/runtime.h"

namespace console {
namespace {

constexpr int kMaxToken = 32;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;

// The console shows the bytes of a file bound to it; any other file buffers them.
void PutBytes(TextFile& file, const uint8_t* bytes, int count) {
  if (file.binding != Binding::Console) {
    PutFileBytes(file, bytes, count);
  } else if (AcceptsOutput(file)) {
    PutConsoleBytes(bytes, count);
  }
}

void EndOperation(TextFile& file) {
  if (file.binding != Binding::Console) {
    EndFileOperation(file);
  } else if (file.state == FileState::OpenForOutput) {
    EndConsoleOutput();
  }
}

void WriteBlanks(TextFile& file, int count) {
  static constexpr uint8_t kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                          ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (; count > 0; count -= 16) PutBytes(file, kBlanks, std::min(count, 16));
}

// One output operation: the value right-aligned in `width`, then shown or passed on.
void WriteField(TextFile& file, const uint8_t* bytes, int size, int width) {
  WriteBlanks(file, width - size);
  PutBytes(file, bytes, size);
  EndOperation(file);
}

void WriteNumberText(TextFile& file, const NumberText& text, int width) {
  WriteField(file, reinterpret_cast<const uint8_t*>(text.chars), text.size, width);
}

// Whether a read on `file` may go on: nothing failed, and it is open for input.
bool ReadAllowed(TextFile& file) {
  if (PendingIoError != 0) return false;
  if (file.state == FileState::OpenForInput && &file == &ConsoleInput) return true;
  FailIo(kNotOpenForInput);
  return false;
}

bool LineUsedUp(const TextFile& file) {
  return file.position >= file.fill;
}

// A new typed line; a line that can never come stops with reading past the end of input.
void ReadNewLine() {
  if (ReadConsoleLine()) return;
  // The console's output refused by a full device ended the input: that failure stops first.
  CheckIo();
  RuntimeErrorStop(kReadPastEnd, SiteLocation(__builtin_FILE(), __builtin_LINE()));
}

void ReadLineIfUsedUp(TextFile& file) {
  if (LineUsedUp(file)) ReadNewLine();
}

}  // namespace

void WriteText(TextFile& file, TextView text, int16_t width) {
  WriteField(file, text.data, text.size, width);
}

void WriteChar(TextFile& file, uint8_t ch, int16_t width) {
  WriteField(file, &ch, 1, width);
}

void WriteInteger(TextFile& file, int32_t value, int16_t width) {
  WriteNumberText(file, FormatInteger(value), width);
}

void WriteReal(TextFile& file, double value, int16_t width, int16_t decimals) {
  WriteNumberText(file, FormatReal(value, decimals), width);
}

void WriteLineEnd(TextFile& file) {
  static constexpr uint8_t kLineEnd[] = {kCarriageReturn, kLineFeed};
  WriteField(file, kLineEnd, 2, 0);
}

int32_t ReadInteger(TextFile& file) {
  if (!ReadAllowed(file)) return 0;
  // Blanks, tabs and line ends before the token, over as many lines as it takes.
  for (;;) {
    ReadLineIfUsedUp(file);
    if (file.buffer[file.position] > ' ') break;
    ++file.position;
  }
  int start = file.position;
  while (!LineUsedUp(file) && file.buffer[file.position] > ' ' && file.position - start < kMaxToken)
    ++file.position;
  int32_t value = 0;
  if (!ParseIntegerToken(file.buffer + start, file.position - start, value)) {
    FailIo(kInvalidNumber);
    return 0;
  }
  return value;
}

void ReadText(TextFile& file, ShortText& text, int maxLength) {
  text.length = 0;
  if (!ReadAllowed(file)) return;
  ReadLineIfUsedUp(file);
  int limit = std::min(maxLength, kShortTextCapacity);
  while (!LineUsedUp(file) && file.buffer[file.position] != kCarriageReturn && text.length < limit)
    text.bytes[text.length++] = file.buffer[file.position++];
}

void ReadLineEnd(TextFile& file) {
  if (!ReadAllowed(file)) return;
  if (LineUsedUp(file)) {
    ReadNewLine();
    file.position = file.fill;
    return;
  }
  while (!LineUsedUp(file) && file.buffer[file.position] != kCarriageReturn) ++file.position;
  if (!LineUsedUp(file)) ++file.position;
  if (!LineUsedUp(file) && file.buffer[file.position] == kLineFeed) ++file.position;
}

}  // namespace console
