#include "tools/json_text.h"

#include <cstddef>
#include <cstdint>

namespace {

void appendEscape(std::string& out, std::uint32_t value) {
  constexpr char Hex[] = "0123456789abcdef";
  out += "\\u00";
  out += Hex[(value >> 4) & 0xf];
  out += Hex[value & 0xf];
}

// The length of the valid UTF-8 sequence at `at` (shortest form, no surrogates, at most
// U+10FFFF), or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length;
  std::uint32_t value;
  // Leads 0xc0 and 0xc1 could only start overlong forms, so leaving them out makes each two-byte
  // sequence shortest already.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3f);
  }
  const bool shortest = (length == 3 && value >= 0x800) || (length == 4 && value >= 0x10000) ||
                        length == 2;
  if (!shortest || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff) return 0;
  return length;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c < 0x20 || c == 0x7f) {
        appendEscape(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++at;
      continue;
    }
    const std::size_t length = utf8Length(text, at);
    // Advancing by one byte lets the next byte be judged as a possible start of its own.
    if (length == 0) {
      appendEscape(out, c);
      ++at;
    } else if (length == 2 && c == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0) {
      // After the lead 0xc2 the second byte equals the code point: 0xc2 0x85 is U+0085.
      appendEscape(out, static_cast<unsigned char>(text[at + 1]));  // C1: U+0080 to U+009F
      at += 2;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  out += '"';
}
