// Failure kinds raised by the replays, and the cold functions that raise them.
//
// A failure is a C++ exception of type `Failure`. Nothing inside a replay catches one: the
// program frame reports the first one and ends the run. The raising functions are kept out of
// line and marked cold so that the checks on the hot path compile to one compare and a branch.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FailureKind : std::uint8_t {
  Overflow,        // a 32-bit signed result outside that range
  Size,            // a negative or too large size for a new array, string or slice
  Subscript,       // an index outside an array or string
  Fail,            // carries a text, e.g. "Sequence.length"
  AuxConstructor,  // the rope met a temporary node where none may be
  SysErr,          // gap_replay could not examine its standard output
};

class Failure {
 public:
  explicit Failure(FailureKind kind, const char* text = nullptr) noexcept
      : kind_(kind), text_(text) {}

  FailureKind kind() const noexcept { return kind_; }
  // The text a `Fail` carries; null for the other kinds.
  const char* text() const noexcept { return text_; }

  // Writes the kind's message ("Overflow", "Fail: Sequence.length", ...) into `out` without a
  // terminating zero and returns its length, at most `capacity` bytes.
  std::size_t formatMessage(char* out, std::size_t capacity) const noexcept;

 private:
  FailureKind kind_;
  const char* text_;  // static storage; a failure never owns memory
};

[[noreturn, gnu::cold, gnu::noinline]] void raiseOverflow();
[[noreturn, gnu::cold, gnu::noinline]] void raiseSize();
[[noreturn, gnu::cold, gnu::noinline]] void raiseSubscript();
[[noreturn, gnu::cold, gnu::noinline]] void raiseFail(const char* text);
[[noreturn, gnu::cold, gnu::noinline]] void raiseAuxConstructor();
[[noreturn, gnu::cold, gnu::noinline]] void raiseSysErr();

// The text of the failure raised when a length does not fit a 32-bit signed count.
inline constexpr const char* SequenceLengthText = "Sequence.length";
