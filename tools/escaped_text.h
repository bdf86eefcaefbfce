// Names and values from outside (a file's name, a string in a trace file) as they are shown: on
// a terminal they must not act as control sequences, and in JSON they must stay valid.
//
// A byte is shown as it is when it belongs to a well-formed UTF-8 character that is not a control
// character. The control characters (C0, DEL and C1) and every byte that is not part of
// well-formed UTF-8 are escaped instead.
#pragma once

#include <string>
#include <string_view>

// For text on a terminal: each escaped byte is written `\xHH` (a C1 character, two bytes in
// UTF-8, gives two of them). Nothing else changes, the backslash included.
[[nodiscard]] std::string terminalText(std::string_view s);

// A value from outside as a message shows it: in double quotes, and escaped for a terminal.
[[nodiscard]] std::string quotedForTerminal(std::string_view s);

// Appends `s` as a JSON string, quotes included: `"` and `\` as `\"` and `\\`, a control
// character as `\u00hh`, and a byte that is not UTF-8 as the five characters `\\xHH` (the text
// `\xHH`, as the terminal form shows it), since JSON cannot hold it.
//
// With a `limit`, `out` grows to at most that many bytes: the string is cut after its last
// character or escape that fits (and then has no closing quote). Returns whether all of it fit.
bool appendJsonString(std::string& out, std::string_view s,
                      std::size_t limit = std::string::npos);
