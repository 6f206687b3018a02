// Any token into the number reader: a value or error 106, never undefined behaviour; every
// value written reads back as itself. Also typed through the console's ReadInteger.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/model/format.h"
#include "fake_device.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void RoundTrip(int32_t value) {
  console::NumberText text = console::FormatInteger(value);
  int32_t back = 0;
  Check(console::ParseIntegerToken(reinterpret_cast<const uint8_t*>(text.chars), text.size, back));
  Check(back == value);
}

void ParseToken(const uint8_t* data, size_t size) {
  int32_t value = 0;
  if (console::ParseIntegerToken(data, static_cast<int>(size < 64 ? size : 64), value))
    RoundTrip(value);
}

void ReadThroughConsole(const uint8_t* data, size_t size) {
  static testing_support::FakeDevice device;
  device = testing_support::FakeDevice{};
  // A last line with a number, after a CR that ends any unfinished sequence.
  device.input.assign(reinterpret_cast<const char*>(data), size);
  device.input += "\r 0\r";
  testing_support::StartConsole(device);
  while (console::PendingIoError == 0 && device.inputPosition < device.input.size()) {
    int32_t value = console::ReadInteger(console::ConsoleInput);
    if (console::PendingIoError == 0)
      RoundTrip(value);
    else
      Check(console::PendingIoError == 106 && value == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseToken(data, size);
  ReadThroughConsole(data, size);
  return 0;
}
