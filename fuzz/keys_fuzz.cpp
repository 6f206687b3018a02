// Any bytes into the key decoder and the line editor: never a crash, every decoded step
// consumes what it says, the typed line never over 126 characters and always ended by CR LF.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/model/keys.h"
#include "fake_device.h"

namespace {

constexpr auto& Utf8 = testing_support::Utf8Charset;

void Check(bool ok) {
  if (!ok) std::abort();
}

void DecodeAll(const uint8_t* data, size_t size) {
  console::KeyDecoderState state;
  size_t at = 0;
  while (at < size) {
    int count = static_cast<int>(size - at);
    console::DecodeResult r = console::DecodeKey(state, Utf8(), data + at, count, true);
    Check(r.status != console::DecodeStatus::NeedMore);  // with nothing more to come
    Check(r.consumed >= 1 && r.consumed <= count);
    if (r.status == console::DecodeStatus::Decoded && r.key.code == 0) Check(r.key.scan <= 165);
    at += static_cast<size_t>(r.consumed);
  }
}

void EditLines(const uint8_t* data, size_t size) {
  static testing_support::FakeDevice device;
  device = testing_support::FakeDevice{};
  device.enterAfterInput = true;  // so that every line ends
  device.chunk = 3;               // keys split across reads, and every line edited
  device.input.assign(reinterpret_cast<const char*>(data), size);
  // Plain output: the rendering has a fuzz target of its own.
  testing_support::StartConsole(device, console::OutputStyle::Plain);
  for (int lines = 0; device.inputPosition < device.input.size() && lines < 1000; ++lines) {
    console::ReadConsoleLine();
    const console::TextFile& line = console::ConsoleInput;
    Check(line.fill >= 2 && line.fill <= 128);
    Check(line.buffer[line.fill - 2] == 13 && line.buffer[line.fill - 1] == 10);
    for (int i = 0; i < line.fill - 2; ++i) Check(line.buffer[i] >= 32);
    const console::ScreenModel& screen = console::Screen();
    Check(screen.column >= 1 && screen.column <= screen.columns);
    Check(screen.row >= 1 && screen.row <= screen.rows);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeAll(data, size);
  EditLines(data, size);
  return 0;
}
