// `Text`: an immutable byte string shared by every structure version that refers to it.
//
// A text is never changed after it is built. Texts made at run time live in one block (the
// header followed by the characters) and are freed with their last owner; the trace's texts and
// the empty text live for the whole run and are referred to in place, never copied.
//
// The storage behind every text holds at least `TextReadableChars` bytes from its first
// character, however short the text: the bytes past its end are not part of it and hold
// anything, but a scan may read one block of that size from the start of a short text instead of
// going byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/checked.h"
#include "common/owner_count.h"
#include "common/sequence_block.h"

struct TextRep : OwnerCount {
  std::int32_t length;
  const char* chars;  // the characters right after the header, or static storage
};

// The bytes readable from the first character of every text (see above).
inline constexpr std::int32_t TextReadableChars = 16;

// The characters a text made at run time keeps room for: `length`, or `TextReadableChars` when
// that is more.
[[nodiscard]] constexpr std::int32_t textStorageChars(std::int32_t length) noexcept {
  return length < TextReadableChars ? TextReadableChars : length;
}

// The storage of the empty text: readable as every text's is.
inline constexpr char EmptyTextChars[TextReadableChars] = {};

// The one shared empty text. Defined here, so that the compiler sees its count of 0 and drops
// the release of a moved-from handle.
inline constexpr TextRep EmptyTextRep{{0}, 0, EmptyTextChars};

// A text that one handle alone holds, open to change within its block: made only by that
// handle's `editInPlace`, where nobody else can see the text. Empty (false) where the text may
// not be changed so.
class TextEdit {
 public:
  // The empty edit: nothing may be changed.
  TextEdit() noexcept = default;
  explicit operator bool() const noexcept { return rep_ != nullptr; }
  char* chars() const noexcept { return reinterpret_cast<char*>(rep_ + 1); }
  // Requires `length` characters to fit the block (what `editInPlace` was asked for, or the
  // length before).
  void setLength(std::int32_t length) const noexcept { rep_->length = length; }

 private:
  friend class Text;
  explicit TextEdit(TextRep* rep) noexcept : rep_(rep) {}
  TextRep* rep_ = nullptr;
};

class Text {
 public:
  Text() noexcept : rep_(&EmptyTextRep) {}
  Text(const Text& other) : rep_(other.rep_) { retainBlock(*rep_); }
  Text(Text&& other) noexcept : rep_(std::exchange(other.rep_, &EmptyTextRep)) {}
  Text& operator=(Text other) noexcept {
    std::swap(rep_, other.rep_);
    return *this;
  }
  friend void swap(Text& a, Text& b) noexcept { std::swap(a.rep_, b.rep_); }
  // The block is given back inline: the rope makes and drops a few texts on every insertion.
  ~Text() {
    if (releaseBlock(*rep_))
      freeSequenceBlock<TextRep, char>(rep_, textStorageChars(rep_->length));
  }

  // A text that lives for the whole run (a trace text): shared in place, never counted. Its
  // characters must be followed by storage up to `TextReadableChars` bytes from the first.
  static Text borrowStatic(const TextRep& rep) noexcept { return Text(&rep); }

  // A new text of `length` characters, which the caller fills through `chars` before sharing the
  // text. Requires 0 <= length (`Size`); the length 0 gives the shared empty text.
  [[nodiscard]] static Text allocate(std::int32_t length, char*& chars);

  // A new text holding a copy of `s` (its length narrowed to 32 bits: "Sequence.length").
  [[nodiscard]] static Text copyOf(std::string_view s);

  std::int32_t length() const noexcept { return rep_->length; }
  bool empty() const noexcept { return rep_->length == 0; }
  const char* data() const noexcept { return rep_->chars; }
  std::string_view view() const noexcept {
    return {rep_->chars, static_cast<std::size_t>(rep_->length)};
  }
  // The character at `index`; requires 0 <= index < length() (`Subscript`).
  char at(std::int32_t index) const {
    checkIndex(index, rep_->length);
    return rep_->chars[index];
  }

  // The text open to change in place up to `length` characters, where this handle alone holds
  // it (a text made at run time with one owner: never a trace text nor the empty text) and its
  // block holds that many; an empty edit otherwise.
  [[nodiscard]] TextEdit editInPlace(std::int32_t length) noexcept {
    if (rep_->owners != 1 ||
        !sequenceBlockHolds<TextRep, char>(textStorageChars(rep_->length), textStorageChars(length)))
      return TextEdit();
    // A text with an owner count was made at run time (`allocate`), never a const object.
    return TextEdit(const_cast<TextRep*>(rep_));
  }

  // The storage behind the text: equal for two handles that share one text.
  const TextRep* rep() const noexcept { return rep_; }

 private:
  explicit Text(const TextRep* rep) noexcept : rep_(rep) {}

  const TextRep* rep_;
};

inline Text Text::allocate(std::int32_t length, char*& chars) {
  if (length <= 0) [[unlikely]] {
    checkNewSize(length);
    chars = nullptr;
    return Text();
  }
  TextRep* rep = allocateSequenceBlock<TextRep, char>(textStorageChars(length));
  chars = reinterpret_cast<char*>(rep + 1);
  rep->owners = 1;
  rep->length = length;
  rep->chars = chars;
  return Text(rep);
}

// A new text holding characters [start, start + length) of `text`; requires the range to lie
// inside the text (`Subscript`) and 0 <= length (`Size`). The length 0 gives the empty text.
// Inline, so that a caller that already knows the range lies inside the text pays no checks.
[[nodiscard]] inline Text sliceText(const Text& text, std::int32_t start, std::int32_t length) {
  checkNewSize(length);
  if (length == 0) return Text();
  checkIndex(start, text.length());
  checkIndex(checkedAdd(start, length) - 1, text.length());
  char* chars;
  Text slice = Text::allocate(length, chars);
  std::memcpy(chars, text.data() + start, static_cast<std::size_t>(length));
  return slice;
}
