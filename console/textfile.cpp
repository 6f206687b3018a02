#include "console/textfile.h"

#include <algorithm>
#include <cstring>

#include "console/break.h"
#include "console/output.h"

namespace console {

uint16_t PendingIoError;

namespace {

struct TextFiles {
  FileSystem* files;
  const Charset* nameCharset;
  bool screenOnStandardOutput;
};

TextFiles textFiles;

// Where the bytes of a file of `kind` go. Standard output that carries the screen (the
// console's own terminal, or the transcript in a pipe or a file) is the console's: what is
// written there is part of what the console shows, in its encoding and in its place. Other
// standard output is passed on after every operation, like a device, whatever it is.
Binding BindingOf(FileKind kind, bool standardOutput) {
  if (kind == FileKind::Console || (standardOutput && textFiles.screenOnStandardOutput))
    return Binding::Console;
  if (standardOutput) return Binding::StandardOutput;
  return kind == FileKind::CharacterDevice ? Binding::Device : Binding::Disk;
}

// The name as the file system sees it: in the terminal's encoding, like the name typed.
const char* SystemPath(const ShortText& name) {
  static char path[kShortTextCapacity * kMaxEncodedBytes + 1];
  const Charset& charset = *textFiles.nameCharset;
  int n = 0;
  for (int i = 0; i < name.length; ++i) {
    uint8_t b = name.bytes[i];
    if (charset.length[b] == 0 || b < 0x20) {
      path[n++] = '?';
      continue;
    }
    std::memcpy(path + n, charset.bytes[b], charset.length[b]);
    n += charset.length[b];
  }
  path[n] = '\0';
  return path;
}

// Sets PendingIoError to the code of a failed file-system call unless an earlier failure is
// pending; a call that the break cut short notes the break, which then ends the program
// instead of the failure.
void FailFileOperation(FileError error) {
  if (PendingIoError != 0) return;
  if (error == kCallInterrupted) NoteBreak();
  FailIo(error == kCallInterrupted ? FileError{kGeneralFailure} : error);
}

// Shows the console's held output before a file-system call, which may wait (a named pipe, a
// full standard output): the screen shows what came before it meanwhile. False, with the
// operation failed as the break cuts a call short, when the break came while the output went
// out.
bool ReadyToWait() {
  if (ShowHeldOutput()) return true;
  FailFileOperation(kCallInterrupted);
  return false;
}

// Writes the buffer out whole; a write that stores nothing more fails the operation.
void WriteOut(TextFile& file) {
  int done = 0;
  while (done < file.fill && PendingIoError == 0) {
    int written = 0;
    if (!ReadyToWait()) break;
    FileError error =
        textFiles.files->Write(file.handle, file.buffer + done, file.fill - done, written);
    if (error != 0) {
      FailFileOperation(error);
    } else if (written == 0) {
      FailIo(kDiskFull);
    }
    done += written;
  }
  file.fill = 0;
}

void OpenForOutput(TextFile& file, bool create) {
  if (PendingIoError != 0) return;
  if (file.state != FileState::Closed) CloseFile(file);
  file.fill = 0;
  file.position = 0;
  FileHandle handle = textFiles.files->StandardOutput();
  bool standardOutput = file.name.length == 0;
  if (!standardOutput) {
    const char* path = SystemPath(file.name);
    if (!ReadyToWait()) {
      file.state = FileState::Closed;
      return;
    }
    FileError error = create ? textFiles.files->Create(path, handle)
                             : textFiles.files->OpenForAppend(path, handle);
    if (error != 0) {
      FailFileOperation(error);
      file.state = FileState::Closed;
      return;
    }
  }
  // The console's own terminal is the console, by its name as by standard output there.
  file.binding = BindingOf(textFiles.files->KindOf(handle), standardOutput);
  file.handle = handle;
  file.state = FileState::OpenForOutput;
}

}  // namespace

void StartTextFiles(FileSystem& files, const Charset& nameCharset, bool screenOnStandardOutput) {
  textFiles = {&files, &nameCharset, screenOnStandardOutput};
  PendingIoError = 0;
}

ShortText ToShortText(TextView text) {
  ShortText result;
  result.length = static_cast<uint8_t>(std::clamp(text.size, 0, kShortTextCapacity));
  std::copy_n(text.data, result.length, result.bytes);
  return result;
}

bool TextEquals(const ShortText& a, TextView b) {
  return a.length == b.size && std::equal(a.bytes, a.bytes + a.length, b.data);
}

void FailIo(uint16_t code) {
  if (PendingIoError != 0) return;
  PendingIoError = code;
}

void AssignFile(TextFile& file, const ShortText& name) {
  file.name = name;
  file.state = FileState::Closed;
  file.binding = Binding::Disk;
  file.handle = -1;
  file.fill = 0;
  file.position = 0;
}

void RewriteFile(TextFile& file) {
  OpenForOutput(file, true);
}

void AppendFile(TextFile& file) {
  OpenForOutput(file, false);
}

void CloseFile(TextFile& file) {
  if (PendingIoError != 0) return;
  if (file.state == FileState::Closed) {
    FailIo(kFileNotOpen);
    return;
  }
  if (file.binding != Binding::Console) WriteOut(file);
  file.state = FileState::Closed;
  // A named file was opened for it; an empty name is standard output, which stays open.
  if (file.name.length == 0) return;
  ReadyToWait();  // a break that came is the statement's failure; the handle goes all the same
  FileError error = textFiles.files->Close(file.handle);
  if (error != 0) FailFileOperation(error);
  file.handle = -1;
}

bool AcceptsOutput(TextFile& file) {
  if (PendingIoError != 0) return false;
  if (file.state == FileState::OpenForOutput) return true;
  FailIo(kNotOpenForOutput);
  return false;
}

void PutFileBytes(TextFile& file, const uint8_t* bytes, int count) {
  if (!AcceptsOutput(file)) return;
  for (int i = 0; i < count && PendingIoError == 0; ++i) {
    file.buffer[file.fill++] = bytes[i];
    if (file.fill == kFileBufferSize) WriteOut(file);
  }
}

void EndFileOperation(TextFile& file) {
  if (file.state != FileState::OpenForOutput || PendingIoError != 0) return;
  if (file.binding != Binding::Disk) WriteOut(file);
}

bool WriteStandardOutput(const uint8_t* bytes, int count) {
  FileHandle out = textFiles.files->StandardOutput();
  for (int done = 0; done < count;) {
    int written = 0;
    if (textFiles.files->Write(out, bytes + done, count - done, written) != 0 || written == 0)
      return false;
    done += written;
  }
  return true;
}

}  // namespace console
