/*
 * Builds a failure's message piece by piece, each append taking the length so far and returning
 * the new one, and throws the failures.
 */
#include "common/failure.h"

#include <cstring>

namespace {

const char* kindMessage(FailureKind kind) noexcept {
  switch (kind) {
    case FailureKind::Overflow: return "Overflow";
    case FailureKind::Size: return "Size";
    case FailureKind::Subscript: return "Subscript";
    case FailureKind::Fail: return "Fail";
    case FailureKind::AuxConstructor: return "AuxConstructor";
    case FailureKind::SysErr: return "SysErr";
  }
  // Reached only by a value that is no enumerator.
  return "Fail";
}

std::size_t append(char* out, std::size_t used, std::size_t capacity, const char* s) noexcept {
  std::size_t n = std::strlen(s);
  // `used` never exceeds `capacity`, so the subtraction cannot wrap. With a capacity of 8, "Fail"
  // and ": " leave 2 bytes, and "Sequence.length" is cut to "Se".
  if (n > capacity - used) n = capacity - used;
  std::memcpy(out + used, s, n);
  return used + n;
}

}  // namespace

std::size_t Failure::formatMessage(char* out, std::size_t capacity) const noexcept {
  std::size_t used = append(out, 0, capacity, kindMessage(kind_));
  if (kind_ == FailureKind::Fail) {
    used = append(out, used, capacity, ": ");
    // A null text counts as empty, since strlen must not get null.
    used = append(out, used, capacity, text_ ? text_ : "");
  }
  return used;
}

void raiseOverflow() { throw Failure(FailureKind::Overflow); }
void raiseSize() { throw Failure(FailureKind::Size); }
void raiseSubscript() { throw Failure(FailureKind::Subscript); }
void raiseFail(const char* text) { throw Failure(FailureKind::Fail, text); }
void raiseAuxConstructor() { throw Failure(FailureKind::AuxConstructor); }
void raiseSysErr() { throw Failure(FailureKind::SysErr); }
