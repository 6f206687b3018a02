// The database decides which of the renderer's ECMA-48 sequences the terminal takes and what
// it can show (autowrap switching, blink, background colour erase, how it wraps); the
// sequences themselves stay the ones every terminal with cursor addressing understands, so no
// terminal is known by its name here. An entry whose cursor addressing or clear is written in
// another dialect than CSI sequences is not drawn on at all.
#include "console/model/terminfo_entry.h"

#include <cstring>

namespace console {
namespace {

// The header: six little-endian 16-bit words.
constexpr int kHeaderBytes = 12;
constexpr int kLegacyMagic = 0432;        // numbers of 16 bits
constexpr int kWideNumbersMagic = 01036;  // numbers of 32 bits

// A string's offset that says the entry lacks it (-1) or has cancelled it (-2); any other
// negative offset is read as absent too.
bool NoString(int offset) {
  return offset < 0;
}

int Word(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Every string offset points into the table, at a text that ends there: the table ends with
// a NUL, so every text in it ends within it.
bool StringsFit(const CompiledEntry& entry) {
  const std::span<const uint8_t> table = entry.stringTable;
  bool ends = !table.empty() && table.back() == 0;
  for (size_t at = 0; at < entry.stringOffsets.size(); at += 2) {
    int offset = Word(entry.stringOffsets, at);
    if (NoString(offset)) continue;
    if (!ends || static_cast<size_t>(offset) >= table.size()) return false;
  }
  return true;
}

// The standard capabilities the program reads, at their places in every compiled entry.
constexpr DatabaseCapability kAutoMargins{"am", CapabilityKind::Flag, 1};
constexpr DatabaseCapability kWrapDeferred{"xenl", CapabilityKind::Flag, 4};
constexpr DatabaseCapability kBackgroundErase{"bce", CapabilityKind::Flag, 28};
constexpr DatabaseCapability kBell{"bel", CapabilityKind::String, 1};
constexpr DatabaseCapability kScrollRegion{"csr", CapabilityKind::String, 3};
constexpr DatabaseCapability kClear{"clear", CapabilityKind::String, 5};
constexpr DatabaseCapability kEraseBelow{"ed", CapabilityKind::String, 7};
constexpr DatabaseCapability kCursorAddress{"cup", CapabilityKind::String, 10};
constexpr DatabaseCapability kBlink{"blink", CapabilityKind::String, 26};
constexpr DatabaseCapability kInsertOn{"smir", CapabilityKind::String, 31};
constexpr DatabaseCapability kInsertOff{"rmir", CapabilityKind::String, 42};
constexpr DatabaseCapability kInsertOne{"ich1", CapabilityKind::String, 52};
constexpr DatabaseCapability kDown{"cud", CapabilityKind::String, 107};
constexpr DatabaseCapability kInsertSome{"ich", CapabilityKind::String, 108};
constexpr DatabaseCapability kBack{"cub", CapabilityKind::String, 111};
constexpr DatabaseCapability kForward{"cuf", CapabilityKind::String, 112};
constexpr DatabaseCapability kUp{"cuu", CapabilityKind::String, 114};
constexpr DatabaseCapability kAutowrapOn{"smam", CapabilityKind::String, 151};
constexpr DatabaseCapability kAutowrapOff{"rmam", CapabilityKind::String, 152};

constexpr DatabaseCapability kUsed[] = {
    kAutoMargins,
    kWrapDeferred,
    kBackgroundErase,
    kBell,
    kScrollRegion,
    kClear,
    kEraseBelow,
    kCursorAddress,
    kBlink,
    kInsertOn,
    kInsertOff,
    kInsertOne,
    kDown,
    kInsertSome,
    kBack,
    kForward,
    kUp,
    kAutowrapOn,
    kAutowrapOff,
};

// What the entry must have for a field to keep what nearly every terminal understands.
enum class Need {
  Flag,            // the boolean capability
  String,          // the string capability, or its alternative
  Csi,             // the string capability, written as a CSI sequence
  NoOtherDialect,  // where the entry has the string capability or its alternative, as CSI
};

// One line of the table: a capability and the field it decides. Where it is missing the field
// becomes "cannot" (false, or the empty text); where several lines name one field, all must
// hold.
struct Decision {
  const DatabaseCapability* capability;
  const DatabaseCapability* alternative;  // another capability that serves as well, or nullptr
  Need need;
  bool OutputCapabilities::*flag;
  const char* OutputCapabilities::*text;
};

using Can = OutputCapabilities;

constexpr Decision kDecisions[] = {
    {&kClear, &kEraseBelow, Need::String, nullptr, &Can::clearScreen},
    {&kAutowrapOff, nullptr, Need::String, nullptr, &Can::autowrapOff},
    {&kAutowrapOn, nullptr, Need::String, nullptr, &Can::autowrapOff},
    {&kAutowrapOff, nullptr, Need::String, nullptr, &Can::autowrapOn},
    {&kAutowrapOn, nullptr, Need::String, nullptr, &Can::autowrapOn},
    {&kBell, nullptr, Need::String, nullptr, &Can::bell},
    {&kInsertOn, nullptr, Need::String, nullptr, &Can::insertOn},
    {&kInsertOff, nullptr, Need::String, nullptr, &Can::insertOn},
    {&kInsertOn, nullptr, Need::String, nullptr, &Can::insertOff},
    {&kInsertOff, nullptr, Need::String, nullptr, &Can::insertOff},
    {&kCursorAddress, nullptr, Need::Csi, &Can::cursorAddress, nullptr},
    {&kClear, &kEraseBelow, Need::NoOtherDialect, &Can::cursorAddress, nullptr},
    {&kForward, nullptr, Need::String, &Can::cursorForward, nullptr},
    {&kBack, nullptr, Need::String, &Can::cursorBack, nullptr},
    {&kUp, nullptr, Need::String, &Can::cursorUp, nullptr},
    {&kDown, nullptr, Need::String, &Can::cursorDown, nullptr},
    {&kInsertSome, &kInsertOne, Need::String, &Can::insertCharacter, nullptr},
    {&kScrollRegion, nullptr, Need::String, &Can::scrollRegion, nullptr},
    {&kBlink, nullptr, Need::String, &Can::blink, nullptr},
    {&kBackgroundErase, nullptr, Need::Flag, &Can::backgroundColourErase, nullptr},
    {&kAutoMargins, nullptr, Need::Flag, &Can::autoMargins, nullptr},
    {&kWrapDeferred, nullptr, Need::Flag, &Can::wrapDeferred, nullptr},
};

bool IsCsi(const char* text) {
  return text != nullptr && std::strncmp(text, kEcma48Terminal.introducer,
                                         std::strlen(kEcma48Terminal.introducer)) == 0;
}

// The alternative's text, where the line has one.
const char* AlternativeOf(const CompiledEntry& entry, const Decision& d) {
  return d.alternative != nullptr ? StringOf(entry, *d.alternative) : nullptr;
}

bool Holds(const CompiledEntry& entry, const Decision& d) {
  if (d.need == Need::Flag) return HasFlag(entry, *d.capability);
  const char* text = StringOf(entry, *d.capability);
  const char* alternative = AlternativeOf(entry, d);
  switch (d.need) {
    case Need::String:
      return text != nullptr || alternative != nullptr;
    case Need::Csi:
      return IsCsi(text);
    case Need::NoOtherDialect:
      return (text == nullptr && alternative == nullptr) || IsCsi(text) || IsCsi(alternative);
    case Need::Flag:
      break;
  }
  return false;
}

}  // namespace

bool ReadCompiledEntry(std::span<const uint8_t> bytes, CompiledEntry& entry) {
  if (bytes.size() < kHeaderBytes || bytes.size() > kLongestEntry) return false;
  int magic = Word(bytes, 0);
  if (magic != kLegacyMagic && magic != kWideNumbersMagic) return false;
  int namesBytes = Word(bytes, 2);
  int booleans = Word(bytes, 4);
  int numbers = Word(bytes, 6);
  int strings = Word(bytes, 8);
  int tableBytes = Word(bytes, 10);
  if (namesBytes < 0 || booleans < 0 || numbers < 0 || strings < 0 || tableBytes < 0) {
    return false;
  }
  size_t at = kHeaderBytes + namesBytes;
  size_t booleansAt = at;
  at += booleans;
  // The numbers start on an even byte.
  at += at % 2;
  at += static_cast<size_t>(numbers) * (magic == kLegacyMagic ? 2 : 4);
  size_t stringsAt = at;
  at += static_cast<size_t>(strings) * 2;
  if (at + tableBytes > bytes.size()) return false;
  CompiledEntry found = {
      .booleans = bytes.subspan(booleansAt, booleans),
      .stringOffsets = bytes.subspan(stringsAt, static_cast<size_t>(strings) * 2),
      .stringTable = bytes.subspan(at, tableBytes),
  };
  if (!StringsFit(found)) return false;
  entry = found;
  return true;
}

std::span<const DatabaseCapability> UsedCapabilities() {
  return kUsed;
}

bool HasFlag(const CompiledEntry& entry, const DatabaseCapability& flag) {
  return static_cast<size_t>(flag.index) < entry.booleans.size() && entry.booleans[flag.index] == 1;
}

const char* StringOf(const CompiledEntry& entry, const DatabaseCapability& string) {
  size_t at = static_cast<size_t>(string.index) * 2;
  if (at + 2 > entry.stringOffsets.size()) return nullptr;
  int offset = Word(entry.stringOffsets, at);
  if (NoString(offset)) return nullptr;
  // ReadCompiledEntry has checked that the text lies in the table and ends there.
  return reinterpret_cast<const char*>(entry.stringTable.data() + offset);
}

bool CapabilitiesOfEntry(std::span<const uint8_t> bytes, OutputCapabilities& can) {
  CompiledEntry entry;
  if (!ReadCompiledEntry(bytes, entry)) return false;
  can = kEcma48Terminal;
  for (const Decision& d : kDecisions) {
    if (Holds(entry, d)) continue;
    if (d.flag != nullptr) can.*d.flag = false;
    if (d.text != nullptr) can.*d.text = "";
  }
  return true;
}

}  // namespace console
