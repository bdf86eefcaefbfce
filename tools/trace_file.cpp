#include "tools/trace_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <istream>
#include <limits>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/escaped_text.h"
#include "trace/edit_trace.h"

namespace {

using Json = nlohmann::json;

// How much of a value from the file a refusal shows, and of the JSON library's message (which
// quotes the token at fault, however long), before "...".
constexpr std::size_t ShownLimit = 40;
constexpr std::size_t MessageLimit = 160;

constexpr std::size_t ChunkSize = std::size_t{1} << 16;

// A byte of the file as a refusal names it: 0x followed by two upper-case hex digits.
std::string byteInHex(unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return hex;
}

// The whole line is escaped: it holds the file's name and bytes quoted from the file.
[[noreturn, gnu::cold]] void refuse(const std::string& label, const std::string& what) {
  throw TraceFileError(terminalText(label + ": " + what));
}

std::string cut(std::string s, std::size_t limit) {
  if (s.size() > limit) s = s.substr(0, limit) + "...";
  return s;
}

// The bytes of the file, or of standard input for "-", as they are read.
class ByteSource {
 public:
  ByteSource(const std::string& path, const std::string& label) : label_(label) {
    if (path == "-") return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) refuse(label_, std::string("cannot open the file: ") + std::strerror(errno));
    owned_ = true;
  }
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  ~ByteSource() {
    if (owned_) ::close(fd_);
  }

  // Up to `size` bytes into `into`; 0 at the end of the data.
  std::size_t read(char* into, std::size_t size) {
    for (;;) {
      const ssize_t n = ::read(fd_, into, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR)
        refuse(label_, std::string("cannot read the file: ") + std::strerror(errno));
    }
  }

 private:
  const std::string& label_;
  int fd_ = STDIN_FILENO;
  bool owned_ = false;
};

// The JSON text of the file as the parser reads it: inflated as it goes when the file is gzip
// (told by its magic bytes; members one after another and zero padding after the last, as gzip
// reads them), so that only one chunk of it is held at a time. Its first byte is checked on the
// way: data that does not start a JSON object can never be a trace, and is refused there.
class JsonInput : public std::streambuf {
 public:
  JsonInput(ByteSource& source, const std::string& label)
      : source_(source), label_(label), in_(new char[ChunkSize]) {
    while (pending_ < 2) {
      const std::size_t n = source_.read(in_.get() + pending_, ChunkSize - pending_);
      if (n == 0) break;
      pending_ += n;
    }
    gzip_ = pending_ >= 2 && in_[0] == '\x1f' && in_[1] == '\x8b';
    if (!gzip_) return;
    out_.reset(new char[ChunkSize]);
    if (inflateInit2(&z_, 15 + 16) != Z_OK) throw std::bad_alloc();  // 16: gzip wrapping only
    z_.next_in = reinterpret_cast<Bytef*>(in_.get());
    z_.avail_in = static_cast<uInt>(pending_);
  }
  JsonInput(const JsonInput&) = delete;
  JsonInput& operator=(const JsonInput&) = delete;
  ~JsonInput() override {
    if (gzip_) inflateEnd(&z_);
  }

  // Whether the parser has been given the end of the data.
  bool ended() const { return ended_; }
  // Whether the last byte the parser took is a NUL, which it takes for the end of the data.
  bool lastTakenIsNul() const { return gptr() > eback() && gptr()[-1] == '\0'; }
  // The offset of that byte in the JSON text.
  std::uint64_t lastTakenOffset() const { return before_ + (gptr() - eback()) - 1; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    before_ += egptr() - eback();
    const std::size_t n = gzip_ ? inflateSome() : readPlain();
    char* data = gzip_ ? out_.get() : in_.get();
    setg(data, data, data + n);
    if (n == 0) {
      ended_ = true;
      return traits_type::eof();
    }
    if (!started_) checkStart(data, n);
    return traits_type::to_int_type(*data);
  }

 private:
  std::size_t readPlain() {
    if (pending_ != 0) return std::exchange(pending_, 0);
    return source_.read(in_.get(), ChunkSize);
  }

  // The next inflated bytes into `out_`: at least one, or 0 at the end of the data.
  std::size_t inflateSome() {
    for (;;) {
      if (z_.avail_in == 0) {
        const std::size_t n = source_.read(in_.get(), ChunkSize);
        if (n == 0) {
          if (state_ == Gzip::InMember) refuse(label_, "truncated gzip data");
          return 0;
        }
        z_.next_in = reinterpret_cast<Bytef*>(in_.get());
        z_.avail_in = static_cast<uInt>(n);
      }
      if (state_ == Gzip::Padding) {
        for (uInt i = 0; i < z_.avail_in; ++i)
          if (z_.next_in[i] != 0)
            refuse(label_, "bad gzip data: trailing bytes after the last member");
        z_.avail_in = 0;
        continue;
      }
      if (state_ == Gzip::AfterMember) {
        if (z_.next_in[0] == 0) {
          state_ = Gzip::Padding;
          continue;
        }
        inflateReset(&z_);  // another member follows (or zlib finds its header bad)
        state_ = Gzip::InMember;
      }
      z_.next_out = reinterpret_cast<Bytef*>(out_.get());
      z_.avail_out = static_cast<uInt>(ChunkSize);
      const int status = inflate(&z_, Z_NO_FLUSH);
      const std::size_t produced = ChunkSize - z_.avail_out;
      switch (status) {
        case Z_OK:
        case Z_BUF_ERROR:  // no progress with this input: more is read above, or it is truncated
          break;
        case Z_STREAM_END:
          state_ = Gzip::AfterMember;
          break;
        case Z_MEM_ERROR:
          throw std::bad_alloc();
        default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
          refuse(label_, std::string("bad gzip data: ") + (z_.msg ? z_.msg : "cannot inflate"));
      }
      if (produced != 0) return produced;
    }
  }

  // Looks for the first byte of the document past blanks (and a byte order mark, which the
  // parser skips): it must open an object.
  void checkStart(const char* data, std::size_t n) {
    constexpr char Bom[] = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < n; ++i) {
      const char c = data[i];
      if (bomTaken_ < 3 && before_ + i == bomTaken_ && c == Bom[bomTaken_]) {
        ++bomTaken_;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      started_ = true;
      if (c == '{') return;
      const auto byte = static_cast<unsigned char>(c);
      const std::string shown =
          byte > 0x20 && byte < 0x7f ? std::string{'\'', c, '\''} : byteInHex(byte);
      refuse(label_, "the JSON document is not an object: it starts with " + shown);
    }
  }

  enum class Gzip { InMember, AfterMember, Padding };

  ByteSource& source_;
  const std::string& label_;
  std::unique_ptr<char[]> in_, out_;
  std::size_t pending_ = 0;  // plain data read while looking for the gzip magic, not yet taken
  bool gzip_ = false;
  z_stream z_{};
  Gzip state_ = Gzip::InMember;
  std::uint64_t before_ = 0;  // bytes given to the parser before the current chunk
  std::size_t bomTaken_ = 0;
  bool started_ = false;
  bool ended_ = false;
};

// One event of the parser, as the trace builder takes it.
struct Event {
  enum class Kind {
    Null, False, True, Integer, Unsigned, Float, String, Key, OpenObject, OpenArray, CloseObject,
    CloseArray
  };
  Event(Kind k) : kind(k) {}  // NOLINT: implicit, so that `take({Kind::Null})` reads well

  Kind kind;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double real = 0;
  std::string_view text;  // of a string or a key

  bool opens() const { return kind == Kind::OpenObject || kind == Kind::OpenArray; }
  bool closes() const { return kind == Kind::CloseObject || kind == Kind::CloseArray; }
};

// Where a value read event by event ends: after the event that closes what it opened, or after
// its one event when it is a scalar (a key is never a whole value).
class ValueEnd {
 public:
  // Takes the value's next event; true when that event completes the value.
  bool take(const Event& e) {
    if (e.opens()) ++depth_;
    if (e.closes()) --depth_;
    return depth_ == 0 && e.kind != Event::Kind::Key;
  }

 private:
  std::size_t depth_ = 0;
};

// A value from the file written as compact JSON, as far as `ShownLimit` bytes, from its events:
// a refusal shows it without holding, or waiting for, more of it than that.
class ShownValue {
 public:
  // Adds one event; true once the value is complete or the text is full.
  bool add(const Event& e) {
    using K = Event::Kind;
    if (afterValue_ && e.kind != K::CloseObject && e.kind != K::CloseArray) put(",");
    switch (e.kind) {
      case K::Null: put("null"); break;
      case K::False: put("false"); break;
      case K::True: put("true"); break;
      case K::Integer: put(std::to_string(e.integer)); break;
      case K::Unsigned: put(std::to_string(e.unsignedInteger)); break;
      case K::Float: put(Json(e.real).dump()); break;
      case K::String:
      case K::Key:
        if (!cut_ && !appendJsonString(text_, e.text, ShownLimit)) cut_ = true;
        if (e.kind == K::Key) put(":");
        break;
      case K::OpenObject: put("{"); break;
      case K::OpenArray: put("["); break;
      case K::CloseObject: put("}"); break;
      case K::CloseArray: put("]"); break;
    }
    afterValue_ = !e.opens() && e.kind != K::Key;
    const bool complete = end_.take(e);
    return cut_ || complete;
  }

  std::string text() const { return cut_ ? text_ + "..." : text_; }

 private:
  void put(std::string_view unit) {
    if (cut_ || text_.size() + unit.size() > ShownLimit)
      cut_ = true;
    else
      text_ += unit;
  }

  std::string text_;
  ValueEnd end_;
  bool afterValue_ = false;
  bool cut_ = false;
};

// Builds the patches from the parser's events (nlohmann's SAX interface), keeping nothing else,
// and refuses a fault as soon as it is seen. It holds no stack: where it is in the document is
// one state, and a value it does not use is passed over by counting its depth (`ValueEnd`).
class TraceBuilder {
 public:
  TraceBuilder(const std::string& label, const JsonInput& input, std::vector<FilePatch>& patches)
      : label_(label), input_(input), patches_(patches) {}

  bool null() { return take({Event::Kind::Null}); }
  bool boolean(bool value) { return take({value ? Event::Kind::True : Event::Kind::False}); }
  bool number_integer(std::int64_t value) {
    Event e{Event::Kind::Integer};
    e.integer = value;
    return take(e);
  }
  bool number_unsigned(std::uint64_t value) {
    Event e{Event::Kind::Unsigned};
    e.unsignedInteger = value;
    return take(e);
  }
  bool number_float(double value, const std::string&) {
    Event e{Event::Kind::Float};
    e.real = value;
    return take(e);
  }
  bool string(std::string& value) {
    Event e{Event::Kind::String};
    e.text = value;
    return take(e);
  }
  bool binary(Json::binary_t&) { return true; }  // not in JSON text
  bool start_object(std::size_t) { return take({Event::Kind::OpenObject}); }
  bool key(std::string& name) {
    Event e{Event::Kind::Key};
    e.text = name;
    return take(e);
  }
  bool end_object() { return take({Event::Kind::CloseObject}); }
  bool start_array(std::size_t) { return take({Event::Kind::OpenArray}); }
  bool end_array() { return take({Event::Kind::CloseArray}); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Data that ends in a value begun after the document is malformed, not a truncated document.
    if (input_.ended() && !documentRead())
      refuse(label_, "truncated JSON: the data ends inside the document");
    if (input_.lastTakenIsNul()) refuseNul();
    refuse(label_, "malformed JSON: " + cut(e.what(), MessageLimit));
  }

  // After the parser has read the document whole.
  void finish() {
    // The parser takes a NUL byte for the end of the data; whatever follows it is not read.
    if (!input_.ended()) refuseNul();
  }

 private:
  enum class At {
    Document,      // before the document
    TopMember,     // in the document object, before a key or its end
    StartValue,    // after the key "startContent"
    TxnsValue,     // after the key "txns"
    Txns,          // in "txns", before a transaction or its end
    TxnMember,     // in a transaction, before a key or its end
    PatchesValue,  // after the key "patches"
    Patches,       // in "patches", before a patch or its end
    Patch,         // in a patch, before its element `slot_` or its end
    Skip,          // in a value that is not used, until `skipped_` ends
    Shown,         // in a value that a refusal shows
  };

  // The document object has been read to its end (its close is the only way back to `Document`
  // once "txns" is seen).
  bool documentRead() const { return at_ == At::Document && sawTxns_; }

  [[noreturn]] void fail(const std::string& what) { refuse(label_, what); }
  [[noreturn]] void refuseNul() {
    fail("malformed JSON: a NUL byte at offset " + std::to_string(input_.lastTakenOffset()));
  }
  std::string inTransaction() const { return "transaction " + std::to_string(txn_) + ": "; }
  std::string inPatch() const { return "patch " + std::to_string(patches_.size()) + ": "; }
  // The start of a refusal about a field: none in the document object, the transaction's in a
  // transaction. A message is made only for a refusal: the fields it names are read in every
  // transaction and patch.
  std::string where() const {
    const bool inTxn = at_ == At::TxnMember || at_ == At::PatchesValue;
    return inTxn ? inTransaction() : std::string();
  }

  // A value that must be an object or an array, whose members are read in state `inside`.
  void opens(const Event& e, Event::Kind open, const char* fault, At inside) {
    if (e.kind != open) fail(where() + fault);
    at_ = inside;
  }

  // A field used given twice: one of its values would be lost.
  void once(bool& seen, const char* name) {
    if (std::exchange(seen, true)) fail(where() + "field \"" + name + "\" is given twice");
  }

  // Passes over the value that starts with the next event, then goes back to `back`.
  void skipValue(At back) {
    at_ = At::Skip;
    skipped_ = ValueEnd();
    skipBack_ = back;
  }

  // Shows the value that `e` starts (after `prefix`'s events, which have been read already) in
  // the refusal `before` + value + `after`, once it is complete or the shown text is full.
  void show(std::string before, std::string after, const Event& e,
            std::initializer_list<Event> prefix = {}) {
    shown_ = ShownValue();
    shownBefore_ = std::move(before);
    shownAfter_ = std::move(after);
    at_ = At::Shown;
    for (const Event& p : prefix) shown_.add(p);
    if (shown_.add(e)) refuseShown();
  }
  [[noreturn]] void refuseShown() { fail(shownBefore_ + shown_.text() + shownAfter_); }

  // The patch read so far, for a refusal of its shape.
  void showPatchShape(const Event& e) {
    const std::string before = inPatch(), after = " is not [position, deletedCount, text]";
    Event position{Event::Kind::Integer}, text{Event::Kind::String};
    position.integer = position_;
    text.text = text_.view();
    const Event open{Event::Kind::OpenArray};
    switch (slot_) {
      case 0: return show(before, after, e, {open});
      case 1: return show(before, after, e, {open, position});
      case 2: return show(before, after, e, {open, position, deleted_});
      default: return show(before, after, e, {open, position, deleted_, text});
    }
  }

  bool take(const Event& e) {
    using K = Event::Kind;
    switch (at_) {
      case At::Document:  // the input starts with '{', which `JsonInput` has checked
        at_ = At::TopMember;
        break;
      case At::TopMember:
        if (e.kind == K::CloseObject) {
          if (!sawStart_) fail("no field \"startContent\"");
          if (!sawTxns_) fail("no field \"txns\"");
          at_ = At::Document;  // the parser ends here
        } else if (e.text == "startContent") {
          once(sawStart_, "startContent");
          at_ = At::StartValue;
        } else if (e.text == "txns") {
          once(sawTxns_, "txns");
          at_ = At::TxnsValue;
        } else {
          skipValue(At::TopMember);
        }
        break;
      case At::StartValue:
        if (e.kind != K::String) fail("field \"startContent\" is not a string");
        if (!e.text.empty())
          fail("\"startContent\" is not empty: a trace must start from the empty text");
        at_ = At::TopMember;
        break;
      case At::TxnsValue:
        opens(e, K::OpenArray, "field \"txns\" is not an array", At::Txns);
        break;
      case At::Txns:
        if (e.kind == K::CloseArray) {
          at_ = At::TopMember;
        } else {
          if (e.kind != K::OpenObject) fail(inTransaction() + "not an object");
          sawPatches_ = false;
          at_ = At::TxnMember;
        }
        break;
      case At::TxnMember:
        if (e.kind == K::CloseObject) {
          if (!sawPatches_) fail(inTransaction() + "no field \"patches\"");
          ++txn_;
          at_ = At::Txns;
        } else if (e.text == "patches") {
          once(sawPatches_, "patches");
          at_ = At::PatchesValue;
        } else {
          skipValue(At::TxnMember);
        }
        break;
      case At::PatchesValue:
        opens(e, K::OpenArray, "field \"patches\" is not an array", At::Patches);
        break;
      case At::Patches:
        if (e.kind == K::CloseArray) {
          at_ = At::TxnMember;
        } else if (e.kind == K::OpenArray) {
          slot_ = 0;
          at_ = At::Patch;
        } else {
          show(inPatch(), " is not [position, deletedCount, text]", e);
        }
        break;
      case At::Patch:
        takeElement(e);
        break;
      case At::Skip:
        if (skipped_.take(e)) at_ = skipBack_;
        break;
      case At::Shown:
        if (shown_.add(e)) refuseShown();
        break;
    }
    return true;
  }

  void takeElement(const Event& e) {
    using K = Event::Kind;
    if (e.kind == K::CloseArray && slot_ == 3) {
      patches_.push_back(FilePatch{position_, std::move(text_)});
      at_ = At::Patches;
      return;
    }
    if (e.kind == K::CloseArray || slot_ == 3) return showPatchShape(e);
    switch (slot_++) {
      case 0: return takePosition(e);
      case 1:
        if (e.kind != K::Integer && e.kind != K::Unsigned)
          return show(inPatch() + "deleted count ", " is not an integer", e);
        deleted_ = e;
        return;
      default:
        if (e.kind != K::String) return show(inPatch() + "text ", " is not a string", e);
        return takeText(e.text);
    }
  }

  // A position: an integer written as one, in the 32-bit signed range.
  void takePosition(const Event& e) {
    constexpr auto Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto Max = std::numeric_limits<std::int32_t>::max();
    auto before = [this] { return inPatch() + "position "; };
    constexpr char TooWide[] = " does not fit 32 bits";
    if (e.kind == Event::Kind::Unsigned) {
      if (e.unsignedInteger > static_cast<std::uint64_t>(Max)) return show(before(), TooWide, e);
      position_ = static_cast<std::int32_t>(e.unsignedInteger);
    } else if (e.kind == Event::Kind::Integer) {
      if (e.integer < Min || e.integer > Max) return show(before(), TooWide, e);
      position_ = static_cast<std::int32_t>(e.integer);
    } else {
      // An integer too long for 64 bits is read as a floating-point number.
      const bool integral = e.kind == Event::Kind::Float && std::isfinite(e.real) &&
                            e.real == std::floor(e.real);
      if (integral && (e.real < Min || e.real > Max)) return show(before(), TooWide, e);
      return show(before(), " is not an integer", e);
    }
  }

  void takeText(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto byte = static_cast<unsigned char>(s[i]);
      if (byte > 0x7f)
        fail(inPatch() + "text holds byte " + byteInHex(byte) + " at offset " +
             std::to_string(i) + ", outside ASCII");
    }
    if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      fail(inPatch() + "text of " + std::to_string(s.size()) + " bytes does not fit 32 bits");
    text_ = Text::copyOf(s);
  }

  const std::string& label_;
  const JsonInput& input_;
  std::vector<FilePatch>& patches_;
  At at_ = At::Document;
  bool sawStart_ = false, sawTxns_ = false, sawPatches_ = false;
  std::size_t txn_ = 0;
  // The patch being read: its next element, and the elements before it.
  int slot_ = 0;
  std::int32_t position_ = 0;
  Event deleted_{Event::Kind::Integer};
  Text text_;
  // A value passed over.
  ValueEnd skipped_;
  At skipBack_ = At::TopMember;
  // A value being shown in a refusal.
  ShownValue shown_;
  std::string shownBefore_, shownAfter_;
};

FileTrace readTraceFileOrThrow(const std::string& path, const std::string& label) {
  FileTrace trace;
  trace.name = path == "-" ? "stdin" : std::filesystem::path(path).filename().string();
  ByteSource source(path, label);
  JsonInput input(source, label);
  std::istream stream(&input);
  TraceBuilder builder(label, input, trace.patches);
  if (Json::sax_parse(stream, &builder)) builder.finish();
  return trace;
}

}  // namespace

FileTrace readTraceFile(const std::string& path) {
  const std::string label = path == "-" ? "stdin" : path;
  try {
    return readTraceFileOrThrow(path, label);
  } catch (const std::bad_alloc&) {
    // What the file holds did not fit in memory (one text, or all the patches). Everything read
    // so far is freed by now, so the refusal itself can be made.
    refuse(label, "out of memory while reading the file");
  }
}

FileTrace builtinTrace() {
  FileTrace builtin{"builtin", {}};
  builtin.patches.reserve(EditTraceLength);
  for (const TracePatch& patch : EditTrace) builtin.patches.push_back({patch.position, patch.text()});
  return builtin;
}
