// Strings written into JSON by the tools: valid JSON and safe for a terminal whatever they hold.
#pragma once

#include <string>
#include <string_view>

// Appends `text` to `out` as a JSON string, quotes included. Printable characters, valid UTF-8
// ones included, are written as they are; a quote and a backslash are escaped, and so are the
// control characters (C0, DEL, C1): a line feed and a tab as \n and \t, the others as \u00XX. A
// byte that is not part of valid UTF-8 is written as \u00XX of its value, so that the string stays
// valid and the byte visible.
void appendJsonString(std::string& out, std::string_view text);
