// Any bytes as a compiled terminal database entry: the reader either refuses them or gives
// flags and texts that lie wholly inside them, and fills the capability table from them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "console/model/terminfo_entry.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A text of the entry must end inside the bytes it was read from.
void CheckInside(const char* text, const uint8_t* data, size_t size) {
  if (text == nullptr) return;
  const auto* start = reinterpret_cast<const uint8_t*>(text);
  Check(start >= data && start < data + size);
  Check(std::memchr(start, 0, static_cast<size_t>(data + size - start)) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  console::CompiledEntry entry;
  bool whole = console::ReadCompiledEntry(bytes, entry);
  if (whole) {
    for (const console::DatabaseCapability& c : console::UsedCapabilities()) {
      if (c.kind == console::CapabilityKind::Flag) {
        (void)console::HasFlag(entry, c);
      } else {
        CheckInside(console::StringOf(entry, c), data, size);
      }
    }
  }
  console::OutputCapabilities can = console::kEcma48Terminal;
  Check(console::CapabilitiesOfEntry(bytes, can) == whole);
  return 0;
}
