// The whole program (driver, demonstrations, console, text files) on a fake terminal and an
// in-memory file system, from any key bytes and any schedule of file-operation failures and
// breaks. After each run: it ended as the program may end (0, a run-time error with its
// message, or 255 after a break), the terminal was given back and nothing was written after,
// and every report file holds exactly the records the screen showed as done, then at most
// the beginning of one more.
//
// The input: one byte of options (bit 0: standard output is the console; the rest: how many
// key bytes each read hands out), one byte with the number of scheduled faults, two bytes a
// fault (when, what), then the keys.
//
// The program ends its process on every way out. Running each input in a forked child would
// hide the child's coverage from the fuzzer, so this target links its own EndProcess, which
// throws instead; the throw unwinds the program's plain procedures back to here, and the
// next run starts the console and the text files afresh, as a new process would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/model/cp866.h"
#include "console/platform/process.h"
#include "console/textfile.h"
#include "dialogue/driver.h"
#include "dialogue/fields.h"
#include "fake_device.h"

namespace {

using console::operator""_cp866;

struct ProgramEnded {
  int status;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// What a scheduled fault does.
enum class Fault : uint8_t {
  Failure,       // the file operation fails with one of the program's codes
  Interrupted,   // the break arrives while the file operation blocks
  DeviceFull,    // a write stores nothing
  BreakAtCheck,  // the break arrives before the console's n-th look for it
};

struct FaultKind {
  Fault fault;
  console::FileError error;
};

constexpr FaultKind kFaultKinds[] = {
    {Fault::Failure, console::kFileNotFound},
    {Fault::Failure, console::kPathNotFound},
    {Fault::Failure, console::kAccessDenied},
    {Fault::Failure, console::kDiskFull},
    {Fault::Failure, console::kGeneralFailure},
    {Fault::Failure, console::kTooManyOpenFiles},
    {Fault::Failure, console::kBrokenPipe},
    {Fault::Failure, console::kWriteProtected},
    {Fault::Failure, console::kInvalidHandle},
    {Fault::Interrupted, console::kCallInterrupted},
    {Fault::DeviceFull, 0},
    {Fault::BreakAtCheck, 0},
};

// The fake terminal with a break on schedule and a record of when it was given back.
struct FuzzDevice final : console::Device {
  testing_support::FakeDevice keys;
  std::vector<int> breakAtCheck;
  int checks = 0;
  bool breakPending = false;
  bool released = false;
  bool wroteAfterRelease = false;

  int ReadInput(uint8_t* buffer, int capacity, int timeoutMs) override {
    return keys.ReadInput(buffer, capacity, timeoutMs);
  }
  void HoldBytes(const uint8_t* bytes, int count) override {
    if (released) wroteAfterRelease = true;
    keys.HoldBytes(bytes, count);
  }
  void WriteHeldBytes() override {
    if (released) wroteAfterRelease = true;
    keys.WriteHeldBytes();
  }
  void DiscardInput() override { keys.DiscardInput(); }
  bool BreakSignalled() override {
    ++checks;
    for (int at : breakAtCheck)
      if (at == checks) breakPending = true;
    bool was = breakPending;
    breakPending = false;
    return was;
  }
  bool ResizeSignalled(int&, int&) override { return false; }
  void NoteCursorAtLineStart(bool atLineStart) override { keys.NoteCursorAtLineStart(atLineStart); }
  void Release() override {
    if (!released) keys.Release();
    released = true;
  }
};

// Files in memory with faults on schedule; notes how much the screen had shown when each
// file was last created, so that its records can be matched with the screen's.
struct FuzzFileSystem final : console::FileSystem {
  testing_support::MemoryFileSystem files;
  FuzzDevice* device = nullptr;
  std::map<int, FaultKind> faultAt;  // by operation, counted from 1
  int operations = 0;
  std::map<std::string, size_t> shownAtCreate;
  bool standardOutputIsConsole = false;

  // The scheduled fault of this operation, if any: its answer, or -1 for a write that stores
  // nothing.
  int Inject() {
    auto it = faultAt.find(++operations);
    if (it == faultAt.end() || it->second.fault == Fault::BreakAtCheck) return 0;
    if (it->second.fault == Fault::Interrupted) device->breakPending = true;
    return it->second.fault == Fault::DeviceFull ? -1 : it->second.error;
  }

  // What an operation other than a write answers for a fault: one that stores nothing is a
  // general failure there.
  static console::FileError Answer(int error) {
    return error < 0 ? console::kGeneralFailure : static_cast<console::FileError>(error);
  }

  console::FileError Create(const char* path, console::FileHandle& handle) override {
    int error = Inject();
    if (error != 0) return Answer(error);
    console::FileError result = files.Create(path, handle);
    if (result == 0) shownAtCreate[path] = device->keys.output.size();
    return result;
  }
  console::FileError OpenForAppend(const char* path, console::FileHandle& handle) override {
    int error = Inject();
    if (error != 0) return Answer(error);
    return files.OpenForAppend(path, handle);
  }
  console::FileError Write(console::FileHandle handle, const uint8_t* bytes, int count,
                           int& written) override {
    written = 0;
    // The run-time error message must get out whatever failed before; it is not faulted.
    bool message = count >= 14 && std::memcmp(bytes, "Runtime error ", 14) == 0;
    int error = message ? 0 : Inject();
    if (error < 0) return 0;
    if (error != 0) return Answer(error);
    return files.Write(handle, bytes, count, written);
  }
  console::FileError Close(console::FileHandle handle) override {
    int error = Inject();
    console::FileError result = files.Close(handle);
    return error > 0 ? Answer(error) : result;
  }
  console::FileKind KindOf(console::FileHandle handle) override {
    if (handle == StandardOutput() && standardOutputIsConsole) return console::FileKind::Console;
    return files.KindOf(handle);
  }
  console::FileHandle StandardOutput() override { return files.StandardOutput(); }
};

std::string Bytes(console::TextView text) {
  return {reinterpret_cast<const char*>(text.data), static_cast<size_t>(text.size)};
}

// The record of sum `index` (0 or 1) of a pass, as the report holds it.
std::string Record(int index, long left, long right) {
  // A Latin a in the first label, as the dialogue spells it.
  std::string label = index == 0 ? Bytes(" 1-ая суммa:"_cp866) : Bytes(" 2-ая сумма:"_cp866);
  std::string record = label + std::to_string(left) + "+" + std::to_string(right) + "=";
  auto sum = static_cast<uint32_t>(left + right);
  for (int bit = 31; bit >= 0; --bit) record += static_cast<char>('0' + ((sum >> bit) & 1));
  char value[24];
  std::snprintf(value, sizeof value, "%4ld;", left + right);
  return record + Bytes(" В десятичной системе: "_cp866) + "\r\n" + value;
}

// The operands of the decimal lines that the screen shows after `from`, in order.
std::vector<std::pair<long, long>> ShownSums(const std::string& screen, size_t from) {
  static const std::string kLine = "  В десятичной системе ";
  std::vector<std::pair<long, long>> sums;
  for (size_t at = screen.find(kLine, from); at != std::string::npos;
       at = screen.find(kLine, at + 1)) {
    const char* p = screen.c_str() + at + kLine.size();
    char* end = nullptr;
    long left = std::strtol(p, &end, 10);
    if (end == p || std::strncmp(end, " + ", 3) != 0) continue;
    p = end + 3;
    long right = std::strtol(p, &end, 10);
    if (end == p || std::strncmp(end, " = ", 3) != 0) continue;
    // Only a whole line counts as shown.
    if (screen.find('\n', static_cast<size_t>(end - screen.c_str())) == std::string::npos) break;
    sums.emplace_back(left, right);
  }
  return sums;
}

// The report holds the records of the pass that created it that the screen showed as done,
// then at most the beginning of the next one.
void CheckReport(const std::string& content, const std::string& screen, size_t shownAtCreate) {
  std::vector<std::pair<long, long>> sums = ShownSums(screen, shownAtCreate);
  std::string done;
  int count = 0;
  for (; count < 2 && count < static_cast<int>(sums.size()); ++count)
    done += Record(count, sums[count].first, sums[count].second);
  Check(content.compare(0, done.size(), done) == 0);
  std::string rest = content.substr(std::min(done.size(), content.size()));
  if (rest.empty()) return;
  Check(count < 2);
  std::string label = Record(count, 0, 0).substr(0, 12);
  Check(rest.compare(0, std::min(rest.size(), label.size()), label, 0,
                     std::min(rest.size(), label.size())) == 0);
  Check(rest.size() <= Record(count, -31000, -31000).size());
}

// The codes a run may stop with, given the faults it met.
bool MayStopWith(int status, const std::map<int, FaultKind>& faults) {
  if (status == 100 || status == 106) return true;  // input ended; not a number
  for (const auto& [at, kind] : faults) {
    if (kind.fault == Fault::Failure && status == kind.error) return true;
    if (kind.fault == Fault::DeviceFull && (status == 101 || status == 162)) return true;
  }
  return false;
}

bool EndsWithErrorMessage(const std::string& out, int code) {
  char head[24];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", code);
  size_t at = out.rfind(head);
  if (at == std::string::npos) return false;
  std::string place = out.substr(at + std::strlen(head));
  if (place.size() != 12 || place[4] != ':' || place.substr(9) != ".\r\n") return false;
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
    if (std::strchr("0123456789ABCDEF", place[i]) == nullptr) return false;
  return true;
}

FuzzDevice device;
FuzzFileSystem files;

void StartProgram(const uint8_t* data, size_t size) {
  device = FuzzDevice{};
  files = FuzzFileSystem{};
  files.device = &device;
  size_t at = 0;
  uint8_t options = size > at ? data[at++] : 0;
  files.standardOutputIsConsole = (options & 1) != 0;
  device.keys.chunk = 1 + (options >> 1) % 16;
  int faults = size > at ? data[at++] % 9 : 0;
  for (int i = 0; i < faults && at + 1 < size; ++i, at += 2) {
    FaultKind kind = kFaultKinds[data[at + 1] % std::size(kFaultKinds)];
    int when = 1 + data[at];
    if (kind.fault == Fault::BreakAtCheck)
      device.breakAtCheck.push_back(when);
    else
      files.faultAt[when] = kind;
  }
  device.keys.input.assign(reinterpret_cast<const char*>(data + at), size - at);
  // The dialogue's fields are zero at the start of a process.
  dialogue::FirstPositive = dialogue::SecondPositive = 0;
  dialogue::FirstNegative = dialogue::SecondNegative = 0;
  dialogue::InputValid = false;
  dialogue::LastKey = 0;
  dialogue::ReportFile = console::TextFile{};
  dialogue::SaveChoice = 0;
  dialogue::ReportFileName = dialogue::FirstSumLabel = dialogue::SecondSumLabel = {};
  const console::Charset& charset = testing_support::Utf8Charset();
  console::StartTextFiles(files, charset, false);
  console::TerminalFacts facts{.device = &device,
                               .style = console::OutputStyle::Plain,
                               .columns = 80,
                               .rows = 25,
                               .codeset = "UTF-8",
                               .capabilities = &console::kEcma48Terminal,
                               .screenOnStandardOutput = false};
  console::StartConsole(facts, charset);
}

void CheckEnd(int status) {
  Check(device.released && !device.wroteAfterRelease);
  const std::string& screen = device.keys.output;
  const std::string& out = files.files.standardOutput;
  bool breakScheduled = !device.breakAtCheck.empty();
  for (const auto& [at, kind] : files.faultAt) breakScheduled |= kind.fault == Fault::Interrupted;
  if (status == 255) {
    Check(breakScheduled);
    Check(screen.size() >= 3 && screen.compare(screen.size() - 3, 3, "^C\n") == 0);
  } else if (status != 0) {
    Check(MayStopWith(status, files.faultAt));
    Check(EndsWithErrorMessage(out, status));
  }
  if (status == 0 || status == 255) Check(out.find("Runtime error ") == std::string::npos);
  for (const auto& [path, content] : files.files.files)
    CheckReport(content, screen, files.shownAtCreate.at(path));
}

}  // namespace

// Every way out of the program, in place of the one that ends the process.
void console::EndProcess(int status) {
  throw ProgramEnded{status};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartProgram(data, size);
  try {
    dialogue::RunProgram();
  } catch (const ProgramEnded& end) {
    CheckEnd(end.status);
    return 0;
  }
  std::abort();  // RunProgram never returns
}
