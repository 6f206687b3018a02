// A compiled terminal database entry, read from its bytes alone.
//
// Both compiled formats: the legacy one with 16-bit numbers and the one with 32-bit numbers.
// Only the standard part of an entry is read (its extended names are never needed), every
// count and offset checked against the bytes, and only the capabilities the renderer and the
// way out use are looked at.
#pragma once

#include <cstdint>
#include <span>

#include "console/model/capabilities.h"

namespace console {

// The longest entry either format allows; a longer file is no entry.
inline constexpr int kLongestEntry = 32768;

// The standard part of a compiled entry, found within its bytes.
struct CompiledEntry {
  std::span<const uint8_t> booleans;       // a byte each
  std::span<const uint8_t> stringOffsets;  // two bytes each, little-endian
  std::span<const uint8_t> stringTable;    // the texts, each ending in NUL
};

// Finds the standard part of the entry `bytes` in `entry`; false where the bytes are no
// whole entry: an unknown format, a count or a text that does not fit, a text without its end.
bool ReadCompiledEntry(std::span<const uint8_t> bytes, CompiledEntry& entry);

enum class CapabilityKind { Flag, String };

// A capability of the database, by its short name and its place among the standard ones.
struct DatabaseCapability {
  const char* name;
  CapabilityKind kind;
  int index;
};

// Every capability the program reads from an entry.
std::span<const DatabaseCapability> UsedCapabilities();

// Whether the entry has the boolean capability `flag`.
bool HasFlag(const CompiledEntry& entry, const DatabaseCapability& flag);

// The entry's text of the string capability `string`, inside the entry's bytes; nullptr where
// the entry has none or has cancelled it.
const char* StringOf(const CompiledEntry& entry, const DatabaseCapability& string);

// Fills `can` with what the terminal of the compiled entry `bytes` can do; false, with `can`
// untouched, where the bytes are no whole entry, so that the caller keeps what nearly every
// terminal understands.
bool CapabilitiesOfEntry(std::span<const uint8_t> bytes, OutputCapabilities& can);

}  // namespace console
