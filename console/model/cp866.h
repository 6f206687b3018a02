// Code page 866: the one character set of the program's texts, keys and files.
//
// Texts are written in the source as readable UTF-8 literals with the suffix
// _cp866 and turned into code page 866 bytes while compiling; a character
// that code page 866 lacks is a compile error, never a silent '?'.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

// Unicode code points of the bytes 0x80 to 0xFF (0x00 to 0x7F are ASCII).
inline constexpr std::array<char32_t, 128> kCp866Upper = {
    // 0x80: А to Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0: а to п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: р to я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

// The character that byte `b` stands for in files and keys.
constexpr char32_t Cp866ToUnicode(uint8_t b) {
  return b < 0x80 ? char32_t{b} : kCp866Upper[b - 0x80];
}

// The byte for code point `c`, or -1 when code page 866 has no such character.
constexpr int UnicodeToCp866(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int i = 0; i < 128; ++i)
    if (kCp866Upper[i] == c) return 0x80 + i;
  return -1;
}

// A view of code page 866 bytes: what every write and every stored text takes.
struct TextView {
  const uint8_t* data;
  int size;
};

// A code page 866 text made at compile time.
template <std::size_t N>
struct Cp866Text {
  std::array<uint8_t, N> bytes{};
  int size = 0;
  constexpr TextView View() const { return {bytes.data(), size}; }
  constexpr operator TextView() const { return View(); }  // NOLINT: a text is a view
};

// The literal as written in the source (UTF-8), as a template argument.
template <std::size_t N>
struct Utf8Literal {
  char text[N];
  constexpr Utf8Literal(const char (&s)[N]) {  // NOLINT: implicit from a literal
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

namespace detail {
// Decodes UTF-8 and maps each character; any fault stops the compilation.
template <Utf8Literal L>
consteval auto ToCp866() {
  Cp866Text<sizeof(L.text)> out;
  std::size_t i = 0;
  while (i + 1 < sizeof(L.text)) {
    auto b = static_cast<uint8_t>(L.text[i]);
    char32_t c = 0;
    int extra = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2;
    } else {
      throw "only characters of code page 866 belong in a text";
    }
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<uint8_t>(L.text[i + k]) & 0x3F);
    i += 1 + extra;
    int code = UnicodeToCp866(c);
    if (code < 0) throw "character missing from code page 866";
    out.bytes[out.size++] = static_cast<uint8_t>(code);
  }
  return out;
}
}  // namespace detail

// "Текст"_cp866: the code page 866 bytes of a readable literal.
template <Utf8Literal L>
consteval auto operator""_cp866() {
  return detail::ToCp866<L>();
}

}  // namespace console
