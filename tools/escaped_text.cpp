#include "tools/escaped_text.h"

#include <cstdint>

namespace {

constexpr char Hex[] = "0123456789abcdef";
constexpr char HexUpper[] = "0123456789ABCDEF";

bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 character at `s[i]` (shortest form, no surrogate, at most
// U+10FFFF), or 0 when the byte there does not start one. `codePoint` is set when it does.
std::size_t characterAt(std::string_view s, std::size_t i, std::uint32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length;
  std::uint32_t least;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, least = 0x80, codePoint = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, least = 0x800, codePoint = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, least = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(s[i + k]);
    if (!isContinuation(byte)) return 0;
    codePoint = (codePoint << 6) | (byte & 0x3f);
  }
  if (codePoint < least || codePoint > 0x10ffff) return 0;
  if (codePoint >= 0xd800 && codePoint <= 0xdfff) return 0;
  return length;
}

bool isControl(std::uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f);
}

// Calls, in order, `plain(character)` for each well-formed character shown as it is,
// `control(codePoint)` for each control character and `stray(byte)` for each byte outside
// well-formed UTF-8.
template <class Plain, class Control, class Stray>
void walk(std::string_view s, Plain plain, Control control, Stray stray) {
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t codePoint = 0;
    const std::size_t length = characterAt(s, i, codePoint);
    if (length == 0) {
      stray(static_cast<unsigned char>(s[i]));
      i += 1;
      continue;
    }
    if (isControl(codePoint))
      control(codePoint);
    else
      plain(s.substr(i, length));
    i += length;
  }
}

void appendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += HexUpper[byte >> 4];
  out += HexUpper[byte & 0xf];
}

}  // namespace

std::string terminalText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  auto escapeUtf8Bytes = [&](std::uint32_t codePoint) {
    if (codePoint < 0x80) {
      appendByteEscape(out, static_cast<unsigned char>(codePoint));
    } else {  // C1: two bytes in UTF-8
      appendByteEscape(out, static_cast<unsigned char>(0xc0 | (codePoint >> 6)));
      appendByteEscape(out, static_cast<unsigned char>(0x80 | (codePoint & 0x3f)));
    }
  };
  walk(s, [&](std::string_view part) { out += part; }, escapeUtf8Bytes,
       [&](unsigned char byte) { appendByteEscape(out, byte); });
  return out;
}

std::string quotedForTerminal(std::string_view s) { return '"' + terminalText(s) + '"'; }

bool appendJsonString(std::string& out, std::string_view s, std::size_t limit) {
  // Every byte of `s` takes at least one byte of `out`, so no more than this can fit.
  if (limit != std::string::npos && s.size() > limit) s = s.substr(0, limit);
  bool fits = true;
  auto put = [&](std::string_view unit) {
    if (fits && out.size() + unit.size() <= limit)
      out += unit;
    else
      fits = false;
  };
  put("\"");
  auto plain = [&](std::string_view character) {
    put(character == "\"" ? "\\\"" : character == "\\" ? "\\\\" : character);
  };
  auto control = [&](std::uint32_t codePoint) {
    const char unit[] = {'\\', 'u', '0', '0', Hex[codePoint >> 4], Hex[codePoint & 0xf]};
    put({unit, sizeof unit});
  };
  // The text `\xHH` of a stray byte, as a JSON string holds it (its backslash escaped).
  auto stray = [&](unsigned char byte) {
    std::string unit = "\\";
    appendByteEscape(unit, byte);
    put(unit);
  };
  walk(s, plain, control, stray);
  put("\"");
  return fits;
}
