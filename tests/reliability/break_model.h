// `BreakModel`: what a structure must hold after a sequence of insertions, kept the plain way.
//
// The text is a std::string. The line breaks are kept per character: the positions of the
// characters that start a break, each found when its text was inserted, by scanning that text
// alone, and then only moved with its character. So a carriage return that ends one text and a
// line feed that starts a later one are two breaks, and a line feed whose carriage return came
// in the same text stays without one wherever later insertions cut the pair apart.
//
// The scan here is written independently of `lineBreaksOf` (forwards, not backwards), so the two
// check each other.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_break_array.h"
#include "common/text.h"

// One stored fragment of a structure's text with its array, in text order.
struct ModelPiece {
  Text text;
  LineBreaks breaks;
};

// The offsets in `text` of the characters that start a break, by one forward scan: a carriage
// return always does; a line feed does unless the character before it in this text is a
// carriage return.
inline std::vector<std::int32_t> breakStartsOf(std::string_view text) {
  std::vector<std::int32_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')))
      starts.push_back(static_cast<std::int32_t>(i));
  }
  return starts;
}

class BreakModel {
 public:
  const std::string& text() const noexcept { return text_; }
  // Ascending positions of the characters that start a break.
  const std::vector<std::int32_t>& breakStarts() const noexcept { return starts_; }
  std::int32_t length() const noexcept { return static_cast<std::int32_t>(text_.size()); }

  // The position a structure puts a text at: below 0 the start, beyond the end the end.
  std::int32_t clamp(std::int64_t position) const noexcept {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, length()));
  }

  void insert(std::int64_t position, std::string_view inserted) {
    const std::int32_t at = clamp(position);
    const auto n = static_cast<std::int32_t>(inserted.size());
    text_.insert(static_cast<std::size_t>(at), inserted);
    auto first = std::lower_bound(starts_.begin(), starts_.end(), at);
    for (auto it = first; it != starts_.end(); ++it) *it += n;
    std::vector<std::int32_t> added = breakStartsOf(inserted);
    for (std::int32_t& s : added) s += at;
    starts_.insert(first, added.begin(), added.end());
  }

  // Empty when `pieces`, in text order, hold exactly the model's text and every array holds
  // exactly the model's break starts inside its piece, entry for entry; otherwise the first
  // difference.
  std::string compare(std::span<const ModelPiece> pieces) const {
    std::size_t offset = 0;  // of the piece in the whole text
    std::size_t next = 0;    // the next break start not yet matched
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      const std::string_view chars = pieces[p].text.view();
      auto where = [&] {
        return "piece " + std::to_string(p) + " (at " + std::to_string(offset) + ", " +
               std::to_string(chars.size()) + " characters)";
      };
      if (offset + chars.size() > text_.size())
        return where() + " runs past the model's " + std::to_string(text_.size()) + " characters";
      if (std::string_view(text_).substr(offset, chars.size()) != chars)
        return where() + " differs from the model's text" + firstDifference(chars, offset);
      for (std::int32_t entry : pieces[p].breaks.entries()) {
        const std::int64_t position = static_cast<std::int64_t>(offset) + entry;
        if (next == starts_.size() || starts_[next] != position) {
          return where() + " has entry " + std::to_string(entry) + " (position " +
                 std::to_string(position) + "), the model's next break starts at " +
                 (next == starts_.size() ? std::string("none") : std::to_string(starts_[next]));
        }
        ++next;
      }
      offset += chars.size();
      if (next < starts_.size() && starts_[next] < static_cast<std::int64_t>(offset))
        return where() + " has no entry for the break starting at " +
               std::to_string(starts_[next]);
    }
    if (offset != text_.size())
      return "the pieces hold " + std::to_string(offset) + " characters, the model " +
             std::to_string(text_.size());
    if (next != starts_.size())
      return "the break starting at " + std::to_string(starts_[next]) + " has no entry";
    return {};
  }

 private:
  std::string firstDifference(std::string_view chars, std::size_t offset) const {
    for (std::size_t i = 0; i < chars.size(); ++i)
      if (chars[i] != text_[offset + i])
        return " at position " + std::to_string(offset + i);
    return {};
  }

  std::string text_;
  std::vector<std::int32_t> starts_;
};
