#include "console/model/keys.h"

namespace console {
namespace {

// The PC scan codes of one key, plain and with each modifier.
struct PcKey {
  uint8_t plain, shift, ctrl, alt;
};

enum KeyId : uint8_t {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home,
  Up,
  PgUp,
  Left,
  Centre,
  Right,
  End,
  Down,
  PgDn,
  Ins,
  Del,
  BackTab,
};

constexpr PcKey kPcKeys[] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151}, {72, 72, 141, 152}, {73, 73, 132, 153},   {75, 75, 115, 155},
    {76, 76, 143, 76},  {77, 77, 116, 157}, {79, 79, 117, 159},   {80, 80, 145, 160},
    {81, 81, 118, 161}, {82, 82, 146, 162}, {83, 83, 147, 163},   {15, 15, 148, 165},
};

enum Modifier : uint8_t { kNone = 0, kShift = 1, kAlt = 2, kCtrl = 4 };

// The introducer of a sequence: ESC [ (CSI), ESC O (SS3), or the Linux console's ESC [ [.
enum Intro : uint8_t { kCsi, kSs3, kLinux };

// One row per sequence shape: introducer, first number (0 when absent), final byte.
struct Sequence {
  Intro intro;
  uint8_t number;
  char final;
  KeyId key;
  uint8_t modifier;  // implied by the sequence itself (rxvt, shifted function keys)
};

constexpr Sequence kSequences[] = {
    // xterm, VTE, konsole, tmux, screen: cursor keys in normal and application mode
    {kCsi, 0, 'A', Up, kNone},
    {kCsi, 0, 'B', Down, kNone},
    {kCsi, 0, 'C', Right, kNone},
    {kCsi, 0, 'D', Left, kNone},
    {kCsi, 0, 'H', Home, kNone},
    {kCsi, 0, 'F', End, kNone},
    {kCsi, 0, 'E', Centre, kNone},
    {kCsi, 0, 'G', Centre, kNone},
    {kCsi, 0, 'Z', BackTab, kNone},
    {kCsi, 0, 'P', F1, kNone},
    {kCsi, 0, 'Q', F2, kNone},
    {kCsi, 0, 'R', F3, kNone},
    {kCsi, 0, 'S', F4, kNone},
    {kSs3, 0, 'A', Up, kNone},
    {kSs3, 0, 'B', Down, kNone},
    {kSs3, 0, 'C', Right, kNone},
    {kSs3, 0, 'D', Left, kNone},
    {kSs3, 0, 'H', Home, kNone},
    {kSs3, 0, 'F', End, kNone},
    {kSs3, 0, 'E', Centre, kNone},
    {kSs3, 0, 'P', F1, kNone},
    {kSs3, 0, 'Q', F2, kNone},
    {kSs3, 0, 'R', F3, kNone},
    {kSs3, 0, 'S', F4, kNone},
    // VT220 style editing and function keys, shared by nearly all
    {kCsi, 1, '~', Home, kNone},
    {kCsi, 2, '~', Ins, kNone},
    {kCsi, 3, '~', Del, kNone},
    {kCsi, 4, '~', End, kNone},
    {kCsi, 5, '~', PgUp, kNone},
    {kCsi, 6, '~', PgDn, kNone},
    {kCsi, 7, '~', Home, kNone},
    {kCsi, 8, '~', End, kNone},
    {kCsi, 11, '~', F1, kNone},
    {kCsi, 12, '~', F2, kNone},
    {kCsi, 13, '~', F3, kNone},
    {kCsi, 14, '~', F4, kNone},
    {kCsi, 15, '~', F5, kNone},
    {kCsi, 17, '~', F6, kNone},
    {kCsi, 18, '~', F7, kNone},
    {kCsi, 19, '~', F8, kNone},
    {kCsi, 20, '~', F9, kNone},
    {kCsi, 21, '~', F10, kNone},
    {kCsi, 23, '~', F11, kNone},
    {kCsi, 24, '~', F12, kNone},
    // rxvt and the Linux console: shifted F3 to F10 as the keys F13 to F20
    {kCsi, 25, '~', F3, kShift},
    {kCsi, 26, '~', F4, kShift},
    {kCsi, 28, '~', F5, kShift},
    {kCsi, 29, '~', F6, kShift},
    {kCsi, 31, '~', F7, kShift},
    {kCsi, 32, '~', F8, kShift},
    {kCsi, 33, '~', F9, kShift},
    {kCsi, 34, '~', F10, kShift},
    // rxvt: shifted and controlled cursor keys
    {kCsi, 0, 'a', Up, kShift},
    {kCsi, 0, 'b', Down, kShift},
    {kCsi, 0, 'c', Right, kShift},
    {kCsi, 0, 'd', Left, kShift},
    {kSs3, 0, 'a', Up, kCtrl},
    {kSs3, 0, 'b', Down, kCtrl},
    {kSs3, 0, 'c', Right, kCtrl},
    {kSs3, 0, 'd', Left, kCtrl},
    // the Linux console's F1 to F5
    {kLinux, 0, 'A', F1, kNone},
    {kLinux, 0, 'B', F2, kNone},
    {kLinux, 0, 'C', F3, kNone},
    {kLinux, 0, 'D', F4, kNone},
    {kLinux, 0, 'E', F5, kNone},
};

constexpr uint8_t kEsc = 0x1B;
constexpr int kMaxSequence = 32;  // longer runs are no key of any terminal

uint8_t ScanWithModifier(KeyId key, uint8_t modifier) {
  const PcKey& k = kPcKeys[key];
  if (modifier & kCtrl) return k.ctrl;
  if (modifier & kAlt) return k.alt;
  if (modifier & kShift) return k.shift;
  return k.plain;
}

DecodeResult Decoded(int consumed, uint8_t code, uint8_t scan = 0) {
  return {DecodeStatus::Decoded, consumed, Key{code, scan}};
}

DecodeResult NeedMore() {
  return {DecodeStatus::NeedMore, 0, {}};
}

// A sequence with no key behind it still yields a key, never stray characters.
DecodeResult Unknown(int consumed) {
  return Decoded(consumed, 0, 0);
}

struct ParsedSequence {
  Intro intro;
  int numbers[2];
  int count;
  char final;
};

// The key of a parsed sequence, with the modifier from its parameter added.
DecodeResult LookUp(const ParsedSequence& seq, int consumed, uint8_t extraModifier) {
  int number = seq.count > 0 ? seq.numbers[0] : 0;
  int modifierParam = seq.count > 1 ? seq.numbers[1] : 0;
  bool letterFinal = seq.final != '~' && seq.final != '$' && seq.final != '^' && seq.final != '@';
  if (seq.intro == kSs3 && seq.count == 1) modifierParam = number, number = 0;
  if (letterFinal && number == 1) number = 0;  // CSI 1;5A is CSI A with Ctrl
  char final = letterFinal ? seq.final : '~';
  uint8_t modifier = extraModifier;
  if (modifierParam >= 2 && modifierParam <= 16)
    modifier |= static_cast<uint8_t>((modifierParam - 1) & 7);
  if (seq.final == '$') modifier |= kShift;
  if (seq.final == '^') modifier |= kCtrl;
  if (seq.final == '@') modifier |= kCtrl | kShift;
  for (const Sequence& row : kSequences)
    if (row.intro == seq.intro && row.number == number && row.final == final)
      return Decoded(consumed, 0, ScanWithModifier(row.key, modifier | row.modifier));
  return Unknown(consumed);
}

bool IsFinalByte(uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || b == '$';
}

// Parses what follows ESC [ or ESC O at `bytes[start]`.
DecodeResult DecodeSequence(const uint8_t* bytes, int count, bool final, int start, Intro intro,
                            uint8_t modifier) {
  ParsedSequence seq{intro, {0, 0}, 0, 0};
  bool inNumber = false;
  bool foreign = false;  // private markers or intermediates: a report, not a key
  for (int i = start; i < count; ++i) {
    uint8_t b = bytes[i];
    if (i - start >= kMaxSequence) return Unknown(i);
    if (b >= '0' && b <= '9') {
      if (!inNumber && seq.count < 2) ++seq.count;
      inNumber = true;
      if (seq.count <= 2) {
        int& n = seq.numbers[seq.count - 1];
        n = n > 1000 ? n : n * 10 + (b - '0');
      }
      continue;
    }
    if (b == ';') {
      if (!inNumber && seq.count < 2) ++seq.count;  // an empty number counts as 0
      inNumber = false;
      continue;
    }
    if (IsFinalByte(b)) {
      seq.final = static_cast<char>(b);
      return foreign ? Unknown(i + 1) : LookUp(seq, i + 1, modifier);
    }
    if (b >= 0x20 && b <= 0x3F) {  // other parameter and intermediate bytes
      foreign = true;
      continue;
    }
    return Unknown(i);  // a control byte cuts the sequence short
  }
  return final ? Unknown(count) : NeedMore();
}

DecodeResult DecodeEscape(const uint8_t* bytes, int count, bool final) {
  if (count == 1) return final ? Decoded(1, 27) : NeedMore();
  int at = 1;
  uint8_t modifier = kNone;
  if (bytes[1] == kEsc) {  // ESC before a sequence is Alt
    if (count == 2) return final ? Decoded(1, 27) : NeedMore();
    if (bytes[2] != '[' && bytes[2] != 'O') return Decoded(1, 27);
    at = 2;
    modifier = kAlt;
  }
  uint8_t intro = bytes[at];
  if (intro == '[' || intro == 'O') {
    // Nothing came after the introducer: Esc, then the introducer as a key of its own.
    if (count == at + 1) return final ? Decoded(1, 27) : NeedMore();
    if (intro == '[' && bytes[at + 1] == '[') {
      if (count == at + 2) return final ? Unknown(count) : NeedMore();
      ParsedSequence seq{kLinux, {0, 0}, 0, static_cast<char>(bytes[at + 2])};
      return LookUp(seq, at + 3, modifier);
    }
    return DecodeSequence(bytes, count, final, at + 1, intro == '[' ? kCsi : kSs3, modifier);
  }
  // Esc, then a key of its own. Alt with a letter would send the same two bytes; only a
  // pause could tell them apart, and keys from a pipe come without one.
  return Decoded(1, 27);
}

}  // namespace

void NoteSeparateRead(KeyDecoderState& state) {
  state.afterCarriageReturn = false;
}

DecodeResult DecodeKey(KeyDecoderState& state, const Charset& charset, const uint8_t* bytes,
                       int count, bool final) {
  if (count <= 0) return NeedMore();
  uint8_t b = bytes[0];
  bool afterCr = state.afterCarriageReturn;
  state.afterCarriageReturn = false;
  switch (b) {
    case 0:
      return Decoded(1, 0, 3);  // Ctrl-@, as the PC keyboard gives it
    case 13:
      state.afterCarriageReturn = true;
      return Decoded(1, 13);
    case 10:
      if (afterCr) return {DecodeStatus::Dropped, 1, {}};
      return Decoded(1, 13);
    case 127:
      return Decoded(1, 8);
    case kEsc: {
      DecodeResult r = DecodeEscape(bytes, count, final);
      if (r.status == DecodeStatus::NeedMore) state.afterCarriageReturn = afterCr;
      return r;
    }
    default:
      break;
  }
  if (b < 0x80) return Decoded(1, b);
  int consumed = 0;
  int code = MatchTypedCharacter(charset, bytes, count, consumed);
  if (code == kCharNeedMore && !final) return NeedMore();
  // A byte that begins no character of code page 866 is still a key, as a key the PC keyboard
  // gives no character for is: a line has no place for it, but a wait for any key ends.
  if (code == kCharNeedMore || code == kCharUnknown) return Unknown(1);
  return Decoded(consumed, static_cast<uint8_t>(code));
}

bool HoldsBreakKey(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i)
    if (bytes[i] == kBreakKey) return true;
  return false;
}

}  // namespace console
