// An option that takes a value, read off a command line, for the tools and the benchmark.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/escaped_text.h"

// A usage error: what was wrong, in one line.
struct UsageError {
  std::string what;
};

// The value of `option`, a whole number of at least 1; a `UsageError` otherwise.
[[nodiscard]] inline std::int64_t parseCount(const char* option, const char* text) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1)
    throw UsageError{std::string(option) + " wants a whole number of at least 1, not " +
                     quotedForTerminal(text)};
  return value;
}

enum class OptionTaken { No, Yes, Missing };

// Whether argv[i] is the option `name`, given as `NAME VALUE` (`i` then moves to the value) or
// `NAME=VALUE`; `Yes` puts the value in `value`, and `Missing` answers a NAME that ends the
// command line. A longer option that starts with NAME is not it.
[[nodiscard]] inline OptionTaken takeOption(std::string_view name, int argc, char** argv, int& i,
                                            const char*& value) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) return OptionTaken::Missing;
    value = argv[++i];
    return OptionTaken::Yes;
  }
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    value = argv[i] + name.size() + 1;
    return OptionTaken::Yes;
  }
  return OptionTaken::No;
}
