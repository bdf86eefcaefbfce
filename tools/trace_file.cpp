#include "tools/trace_file.h"

#include "trace/edit_trace.h"

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

using Json = nlohmann::json;

// Control characters (a newline in a file name, say) would break the one-line report.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return s;
}

[[noreturn, gnu::cold]] void refuse(const std::string& path, const std::string& what) {
  throw TraceFileError(oneLine(path + ": " + what));
}

[[noreturn, gnu::cold]] void refusePatch(const std::string& path, std::size_t index,
                                         const std::string& what) {
  refuse(path, "patch " + std::to_string(index) + ": " + what);
}

// A JSON value as written in the file, cut short enough for a one-line report.
std::string shown(const Json& value) {
  std::string s = value.dump();
  constexpr std::size_t Limit = 40;
  if (s.size() > Limit) s = s.substr(0, Limit) + "...";
  return s;
}

std::string readBytes(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) refuse(path, std::string("cannot open the file: ") + std::strerror(errno));
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.append(chunk, n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get()))
    refuse(path, std::string("cannot read the file: ") + std::strerror(errno));
  return bytes;
}

bool isGzip(std::string_view bytes) {
  return bytes.size() >= 2 && bytes[0] == '\x1f' && bytes[1] == '\x8b';
}

// Inflates every gzip member of `packed`, one after another as gzip itself does.
std::string gunzip(const std::string& path, std::string_view packed) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) throw std::bad_alloc();  // 16: gzip wrapping only
  struct Ender {
    z_stream* z;
    ~Ender() { inflateEnd(z); }
  } ender{&z};

  std::string out(packed.size() * 4 + 1024, '\0');
  std::size_t produced = 0, consumed = 0;
  for (;;) {
    if (z.avail_in == 0) {
      if (consumed == packed.size()) refuse(path, "truncated gzip data");
      std::size_t n = std::min<std::size_t>(packed.size() - consumed, 1u << 30);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + consumed));
      z.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    if (produced == out.size()) out.resize(out.size() * 2);
    std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(room);
    int status = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    switch (status) {
      case Z_OK:
      case Z_BUF_ERROR:  // no progress with this input: more is fetched above, or it is truncated
        break;
      case Z_STREAM_END:
        if (z.avail_in == 0 && consumed == packed.size()) {
          out.resize(produced);
          return out;
        }
        inflateReset(&z);  // another member follows
        break;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
        refuse(path, std::string("bad gzip data: ") + (z.msg ? z.msg : "cannot inflate"));
    }
  }
}

Json parseJson(const std::string& path, const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The parser counts the end of the input as one byte past the last.
    if (e.byte > text.size()) refuse(path, "truncated JSON: the data ends inside the document");
    refuse(path, std::string("malformed JSON: ") + e.what());
  } catch (const Json::out_of_range& e) {
    // A number too large for a double, such as 1e400, is refused by the parser this way.
    refuse(path, std::string("malformed JSON: ") + e.what());
  }
}

const Json& field(const std::string& path, const Json& object, const char* name,
                  const std::string& where) {
  auto it = object.find(name);
  if (it == object.end()) refuse(path, where + "no field \"" + name + "\"");
  return *it;
}

// A position: an integer written as one, in the 32-bit signed range.
std::int32_t positionOf(const std::string& path, std::size_t index, const Json& value) {
  constexpr auto Min = std::numeric_limits<std::int32_t>::min();
  constexpr auto Max = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(Max))
      refusePatch(path, index, "position " + shown(value) + " does not fit 32 bits");
    return static_cast<std::int32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) {
    std::int64_t p = value.get<std::int64_t>();
    if (p < Min || p > Max)
      refusePatch(path, index, "position " + shown(value) + " does not fit 32 bits");
    return static_cast<std::int32_t>(p);
  }
  // An integer too long for 64 bits is read as a floating-point number.
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && (d < Min || d > Max))
      refusePatch(path, index, "position " + shown(value) + " does not fit 32 bits");
  }
  refusePatch(path, index, "position " + shown(value) + " is not an integer");
}

Text textOf(const std::string& path, std::size_t index, const Json& value) {
  if (!value.is_string()) refusePatch(path, index, "text " + shown(value) + " is not a string");
  const std::string& s = value.get_ref<const std::string&>();
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto byte = static_cast<unsigned char>(s[i]);
    if (byte > 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", byte);
      refusePatch(path, index,
                  "text holds byte " + std::string(hex) + " at offset " + std::to_string(i) +
                      ", outside ASCII");
    }
  }
  if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    refusePatch(path, index, "text of " + std::to_string(s.size()) + " bytes does not fit 32 bits");
  return Text::copyOf(s);
}

FileTrace readTraceFileOrThrow(const std::string& path) {
  const Json doc = [&] {
    std::string bytes = readBytes(path);
    if (isGzip(bytes)) bytes = gunzip(path, bytes);
    return parseJson(path, bytes);
  }();
  if (!doc.is_object()) refuse(path, "the JSON document is not an object");

  const Json& start = field(path, doc, "startContent", "");
  if (!start.is_string()) refuse(path, "field \"startContent\" is not a string");
  if (!start.get_ref<const std::string&>().empty())
    refuse(path, "\"startContent\" is not empty: a trace must start from the empty text");

  const Json& txns = field(path, doc, "txns", "");
  if (!txns.is_array()) refuse(path, "field \"txns\" is not an array");

  FileTrace trace;
  trace.name = std::filesystem::path(path).filename().string();
  for (std::size_t t = 0; t < txns.size(); ++t) {
    const std::string where = "transaction " + std::to_string(t) + ": ";
    const Json& txn = txns[t];
    if (!txn.is_object()) refuse(path, where + "not an object");
    const Json& patches = field(path, txn, "patches", where);
    if (!patches.is_array()) refuse(path, where + "field \"patches\" is not an array");
    for (const Json& patch : patches) {
      const std::size_t index = trace.patches.size();
      if (!patch.is_array() || patch.size() != 3)
        refusePatch(path, index, shown(patch) + " is not [position, deletedCount, text]");
      std::int32_t position = positionOf(path, index, patch[0]);
      if (!patch[1].is_number_integer())
        refusePatch(path, index, "deleted count " + shown(patch[1]) + " is not an integer");
      trace.patches.push_back(FilePatch{position, textOf(path, index, patch[2])});
    }
  }
  return trace;
}

}  // namespace

FileTrace readTraceFile(const std::string& path) {
  try {
    return readTraceFileOrThrow(path);
  } catch (const std::bad_alloc&) {
    // What the file holds did not fit in memory (a small gzip file can inflate to any size).
    // Everything read so far is freed by now, so the refusal itself can be made.
    refuse(path, "out of memory while reading the file");
  }
}

FileTrace builtinTrace() {
  FileTrace builtin{"builtin", {}};
  builtin.patches.reserve(EditTraceLength);
  for (const TracePatch& patch : EditTrace) builtin.patches.push_back({patch.position, patch.text()});
  return builtin;
}
