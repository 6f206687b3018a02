// Text files and short texts: the report file, standard output, and the console streams,
// over the file-system interface. The console's two streams are TextFiles bound to the
// console; writing their bytes is the console's business, not this file's.
#pragma once

#include <cstdint>

#include "console/model/charset.h"
#include "console/model/cp866.h"
#include "console/model/iocode.h"
#include "console/platform/filesystem.h"

namespace console {

// The code of the first failed operation since the last CheckIo; 0 when none failed.
extern uint16_t PendingIoError;

inline constexpr int kShortTextCapacity = 79;

// At most 79 bytes; a longer value keeps its first 79.
struct ShortText {
  uint8_t length = 0;
  uint8_t bytes[kShortTextCapacity] = {};
};

ShortText ToShortText(TextView text);
inline TextView View(const ShortText& text) {
  return {text.bytes, text.length};
}
// Equal when of the same length with the same bytes.
bool TextEquals(const ShortText& a, TextView b);

enum class FileState : uint8_t { Closed, OpenForInput, OpenForOutput };

// Where the bytes of an open file go.
enum class Binding : uint8_t {
  Console,         // the screen: ConsoleOutput, or standard output or a file there
  StandardOutput,  // the process's standard output, passed on after every operation
  Device,          // a character device, passed on after every operation
  Disk,            // a disk file, written when the buffer fills and at close
};

inline constexpr int kFileBufferSize = 128;

struct TextFile {
  ShortText name;
  FileState state = FileState::Closed;
  Binding binding = Binding::Console;
  FileHandle handle = -1;
  uint8_t buffer[kFileBufferSize] = {};
  int fill = 0;      // bytes in the buffer: output waiting, or the line typed
  int position = 0;  // the read position in a typed line
};

// Puts the text files on `files`; names are spelt in `nameCharset` (the terminal's, like the
// name typed). Standard output, like any file, is bound to the console when the file system
// says it is the console's own terminal, and so is standard output when the screen goes out
// on it (`screenOnStandardOutput`); elsewhere it gets code page 866 bytes.
void StartTextFiles(FileSystem& files, const Charset& nameCharset, bool screenOnStandardOutput);

// Binds `file` to `name` and leaves it closed with an empty buffer; an empty name means
// standard output.
void AssignFile(TextFile& file, const ShortText& name);
// Creates or empties the named file and opens it for output.
void RewriteFile(TextFile& file);
// Opens the existing named file for output at its end.
void AppendFile(TextFile& file);
// Writes out what is buffered and closes the file (standard output stays open).
void CloseFile(TextFile& file);

// Whether output to `file` may go on: nothing failed, and it is open for output (else 105).
bool AcceptsOutput(TextFile& file);
// Adds bytes to an open output file not bound to the console: into its buffer, written out
// when the buffer fills.
void PutFileBytes(TextFile& file, const uint8_t* bytes, int count);
// Ends one output operation on a file not bound to the console: a character device or
// standard output receives what is buffered.
void EndFileOperation(TextFile& file);

// Writes `bytes` to the process's standard output directly, ignoring PendingIoError; for
// the run-time error message, which must get out whatever failed before. False when standard
// output did not take them all.
bool WriteStandardOutput(const uint8_t* bytes, int count);

// Sets PendingIoError unless an earlier failure is pending.
void FailIo(uint16_t code);

}  // namespace console
