#include "console/model/format.h"

#include <cmath>

namespace console {
namespace {

constexpr int kSignificantDigits = 12;
constexpr int kMaxDecimals = 11;

void Append(NumberText& text, char c) {
  if (text.size < kNumberTextSize) text.chars[text.size++] = c;
}

long double PowerOfTen(int n) {
  long double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

long double ScaleByTen(long double m, int n) {
  return n >= 0 ? m * PowerOfTen(n) : m / PowerOfTen(-n);
}

// The magnitude as d1.d2...d12 times ten to `exponent`, the digits cut, not rounded.
void ExpandDigits(long double magnitude, int (&digits)[kSignificantDigits], int& exponent) {
  for (int& d : digits) d = 0;
  exponent = 0;
  if (magnitude == 0) return;
  exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  long double scaled = ScaleByTen(magnitude, kSignificantDigits - 1 - exponent);
  // log10 may miss by one next to a power of ten.
  if (scaled >= PowerOfTen(kSignificantDigits)) {
    ++exponent;
    scaled = ScaleByTen(magnitude, kSignificantDigits - 1 - exponent);
  } else if (scaled < PowerOfTen(kSignificantDigits - 1)) {
    --exponent;
    scaled = ScaleByTen(magnitude, kSignificantDigits - 1 - exponent);
  }
  auto n = static_cast<uint64_t>(scaled);
  for (int i = kSignificantDigits - 1; i >= 0; --i, n /= 10) digits[i] = static_cast<int>(n % 10);
}

// Rounds the first `kept` digits on the digit after them; returns the new number kept.
int RoundKeptDigits(int (&digits)[kSignificantDigits], int kept, int& exponent) {
  if (kept >= kSignificantDigits || digits[kept] < 5) return kept;
  int i = kept - 1;
  while (i >= 0 && digits[i] == 9) digits[i--] = 0;
  if (i >= 0) {
    ++digits[i];
    return kept;
  }
  // All nines, or nothing kept: a single 1 one place higher.
  digits[0] = 1;
  ++exponent;
  return 1;
}

}  // namespace

NumberText FormatInteger(int32_t value) {
  NumberText text{{}, 0};
  char reversed[12];
  int n = 0;
  // Unsigned, so that -2147483648 has a magnitude too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) Append(text, '-');
  while (n > 0) Append(text, reversed[--n]);
  return text;
}

NumberText FormatReal(double value, int decimals) {
  NumberText text{{}, 0};
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (decimals < 0) decimals = 0;
  bool negative = value < 0;
  int digits[kSignificantDigits];
  int exponent = 0;
  ExpandDigits(std::fabs(static_cast<long double>(value)), digits, exponent);
  int kept = decimals + exponent + 1;
  if (kept > kMaxDecimals) kept = kMaxDecimals;
  if (kept < 0) {  // too small for the places printed: a plain zero
    ExpandDigits(0, digits, exponent);
    negative = false;
    kept = decimals + 1;
  }
  kept = RoundKeptDigits(digits, kept, exponent);
  auto digitAt = [&](int place) {  // the digit for ten to the power `place`
    int i = exponent - place;
    return static_cast<char>('0' + (i >= 0 && i < kept ? digits[i] : 0));
  };
  if (negative) Append(text, '-');
  if (exponent < 0) Append(text, '0');
  for (int place = exponent; place >= 0; --place) Append(text, digitAt(place));
  if (decimals > 0) Append(text, '.');
  for (int place = -1; place >= -decimals; --place) Append(text, digitAt(place));
  return text;
}

bool ParseIntegerToken(const uint8_t* token, int size, int32_t& value) {
  int i = 0;
  bool negative = false;
  if (i < size && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  bool hex = i < size && token[i] == '$';
  if (hex) ++i;
  if (i == size) return false;
  uint64_t magnitude = 0;
  for (; i < size; ++i) {
    int c = token[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // A 32-bit pattern; a minus before it negates the pattern.
    auto pattern = static_cast<uint32_t>(magnitude);
    value = static_cast<int32_t>(negative ? 0u - pattern : pattern);
    return true;
  }
  if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
  value = static_cast<int32_t>(negative ? 0u - static_cast<uint32_t>(magnitude)
                                        : static_cast<uint32_t>(magnitude));
  return true;
}

}  // namespace console
