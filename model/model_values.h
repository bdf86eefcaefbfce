// The values both plain models are made of: immutable texts and line-break arrays, shared by
// `std::shared_ptr` between the versions that hold them, and the checked 32-bit arithmetic that
// every count, length and offset goes through.
//
// A failure is the structures' own (`Overflow`, `Size`, `Subscript`, `Fail` "Sequence.length",
// `AuxConstructor`, common/failure.h), raised where the rules say it arises.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plain_model {

using Text = std::shared_ptr<const std::string>;
using Breaks = std::shared_ptr<const std::vector<std::int32_t>>;

// The one empty text and the one empty array, which every empty value shares.
[[nodiscard]] const Text& emptyText();
[[nodiscard]] const Breaks& emptyBreaks();

// A text holding `chars`; the empty text where `chars` is empty.
[[nodiscard]] Text makeText(std::string chars);
// An array holding `entries`; the empty array where there are none.
[[nodiscard]] Breaks makeBreaks(std::vector<std::int32_t> entries);

// a + b and a - b; a result outside the 32-bit signed range raises `Overflow`.
[[nodiscard]] std::int32_t add(std::int32_t a, std::int32_t b);
[[nodiscard]] std::int32_t subtract(std::int32_t a, std::int32_t b);

// The length of a text and the entries of an array as 32-bit counts (`Fail` "Sequence.length"
// where one does not fit).
[[nodiscard]] std::int32_t lengthOf(const Text& text);
[[nodiscard]] std::int32_t countOf(const Breaks& breaks);

// breaks[i], checked against the array's bounds (`Subscript`).
[[nodiscard]] std::int32_t entryAt(const Breaks& breaks, std::int32_t i);

// Characters [from, to) of `text`, copied into a new text.
[[nodiscard]] Text slice(const Text& text, std::int32_t from, std::int32_t to);

// The join of two texts: either one empty gives the other itself; otherwise a new text, the first
// followed by the second (`Size` at 2^31 characters or more).
[[nodiscard]] Text join(const Text& first, const Text& second);
// The join of a list of texts: the empty text for none, the one text itself for one, otherwise
// one new text of the total length holding them in order.
[[nodiscard]] Text joinList(std::initializer_list<Text> texts);

// An array tabulated in one pass: `count` entries (`Size` below 0), entry i given by `entry(i)`
// for i = 0, 1, ... in this order; the empty array for the count 0.
[[nodiscard]] Breaks tabulate(std::int32_t count,
                              const std::function<std::int32_t(std::int32_t)>& entry);

}  // namespace plain_model
