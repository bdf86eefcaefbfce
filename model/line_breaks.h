// The line-break array of an inserted text, computed from that text alone: the offset of each
// line feed not preceded by a carriage return, and of each carriage return (a carriage return
// and its line feed count once, at the carriage return).
#pragma once

#include <string_view>

#include "model/model_values.h"

namespace plain_model {

[[nodiscard]] Breaks lineBreaksOf(std::string_view text);

}  // namespace plain_model
