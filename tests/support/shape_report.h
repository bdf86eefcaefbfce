// How the shape comparisons show the texts and arrays that differ: short, on one line, with
// line breaks and other control characters escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace shape_report {

// `text` quoted: its length, then at most its first 24 characters.
inline std::string shownText(std::string_view text) {
  std::string shown = std::to_string(text.size()) + " characters \"";
  for (char c : text.substr(0, 24)) {
    if (c == '\n')
      shown += "\\n";
    else if (c == '\r')
      shown += "\\r";
    else if (static_cast<unsigned char>(c) < 0x20)
      shown += std::string("\\x") + "0123456789abcdef"[(c >> 4) & 15] + "0123456789abcdef"[c & 15];
    else
      shown += c;
  }
  return shown + (text.size() > 24 ? "\"..." : "\"");
}

// `entries` in brackets: at most the first 12.
inline std::string shownArray(std::span<const std::int32_t> entries) {
  std::string shown = "[";
  for (std::size_t i = 0; i < entries.size() && i < 12; ++i)
    shown += (i == 0 ? "" : ", ") + std::to_string(entries[i]);
  if (entries.size() > 12) shown += ", ... (" + std::to_string(entries.size()) + " entries)";
  return shown + "]";
}

// Where two texts first differ, as " (first difference at offset i)", or where one is a prefix
// of the other.
inline std::string firstDifference(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return " (first difference at offset " + std::to_string(i) + ")";
}

}  // namespace shape_report
