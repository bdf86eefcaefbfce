// Randomized insertion scenarios: where the next text goes and what it holds, drawn from a seed.
//
// A scenario is reproducible from its kind and seed alone: the generator is std::mt19937_64,
// whose output the C++ standard fixes, and every draw from it is made here (no standard
// distribution, whose results differ between libraries).
//
// The alphabets aim at what breaks structures of pieces with line-break arrays: one-character
// typing near a moving cursor, carriage returns and CRLF pairs, cuts between a carriage return
// and its line feed, texts around the join and leaf limits (1,024 characters; 32, 33 and 128
// entries) and the positions at both ends of the text and outside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/reliability/break_model.h"

class ScenarioRandom {
 public:
  explicit ScenarioRandom(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [0, n); n > 0.
  std::uint64_t below(std::uint64_t n) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(engine_()) * n) >> 64);
  }
  // Uniform in [low, high].
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low) + 1));
  }
  // True with probability `numerator` / `denominator`.
  bool chance(std::uint64_t numerator, std::uint64_t denominator) {
    return below(denominator) < numerator;
  }
  template <class T, std::size_t N>
  T pick(const T (&choices)[N]) {
    return choices[below(N)];
  }

 private:
  std::mt19937_64 engine_;
};

enum class ScenarioKind {
  Typing,           // one character at a time near a moving cursor, now and then a word or paste
  CarriageReturns,  // typing in an alphabet rich in carriage returns, line feeds and CRLF pairs
  CrLfCuts,         // texts put between a carriage return and its line feed, and pairs made
                    // across texts
  LongTexts,        // texts of 1 to 5,000 characters with 0 to 600 breaks
  LimitEdges,       // texts whose sizes and break counts sit at the join and leaf limits,
                    // put at piece boundaries
  Positions,        // positions at 0, at the end, below 0 and beyond the end
};

inline const char* scenarioName(ScenarioKind kind) {
  switch (kind) {
    case ScenarioKind::Typing: return "typing";
    case ScenarioKind::CarriageReturns: return "carriage returns";
    case ScenarioKind::CrLfCuts: return "CR/LF cuts";
    case ScenarioKind::LongTexts: return "long texts";
    case ScenarioKind::LimitEdges: return "limit edges";
    case ScenarioKind::Positions: return "positions";
  }
  return "?";
}

struct ScenarioStep {
  std::int64_t position;  // as handed to the structure (may lie outside the text)
  std::string text;       // non-empty
};

class Scenario {
 public:
  Scenario(ScenarioKind kind, std::uint64_t seed) : kind_(kind), random_(seed) {}

  // The next insertion into a structure that holds `model`, whose pieces start at `boundaries`
  // (ascending offsets, the end of the text included).
  ScenarioStep next(const BreakModel& model, const std::vector<std::int32_t>& boundaries) {
    ScenarioStep ins = draw(model, boundaries);
    if (ins.text.empty()) ins.text = "x";
    cursor_ = model.clamp(ins.position) + static_cast<std::int64_t>(ins.text.size());
    return ins;
  }

 private:
  ScenarioStep draw(const BreakModel& model, const std::vector<std::int32_t>& boundaries) {
    const std::int64_t length = model.length();
    switch (kind_) {
      case ScenarioKind::Typing:
        return {typingPosition(length, 40), typed(30, 400, 800)};
      case ScenarioKind::CarriageReturns:
        return {typingPosition(length, 20), typed(3, 8, 200)};
      case ScenarioKind::CrLfCuts: {
        if (random_.chance(1, 2)) {
          if (std::int64_t at = pairCut(model); at >= 0) return {at, edgeText()};
        }
        return {typingPosition(length, 10), random_.chance(1, 2) ? edgeText() : typed(4, 8, 200)};
      }
      case ScenarioKind::LongTexts: {
        const std::int32_t n = static_cast<std::int32_t>(random_.between(1, 5000));
        const std::int32_t b = static_cast<std::int32_t>(random_.between(0, std::min(n, 600)));
        return {anyPosition(length, boundaries), textWith(n, b)};
      }
      case ScenarioKind::LimitEdges: {
        if (random_.chance(1, 2)) return {anyPosition(length, boundaries), typed(10, 20, 40)};
        const std::int32_t n = limitLength();
        return {anyPosition(length, boundaries), textWith(n, std::min(n, limitBreaks()))};
      }
      case ScenarioKind::Positions: {
        const std::int64_t outside[] = {
            0, length, -1, length + 1, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max(), -random_.between(1, 1000),
            length + random_.between(1, 1000)};
        const std::int64_t position =
            random_.chance(2, 3) ? random_.pick(outside) : anyPosition(length, boundaries);
        if (!random_.chance(1, 100)) return {position, typed(6, 12, 200)};
        const std::int32_t n = limitLength();
        return {position, textWith(n, std::min(n, limitBreaks()))};
      }
    }
    return {0, "x"};
  }

  // Mostly at the cursor, often a few characters away, sometimes anywhere or at an end.
  std::int64_t typingPosition(std::int64_t length, std::int64_t reach) {
    const std::uint64_t roll = random_.below(100);
    if (roll < 70) return cursor_;
    if (roll < 90) return std::clamp<std::int64_t>(cursor_ + random_.between(-reach, reach), 0, length);
    if (roll < 95) return random_.between(0, length);
    if (roll < 97) return 0;
    if (roll < 99) return length;
    return random_.chance(1, 2) ? -random_.between(1, 5) : length + random_.between(1, 5);
  }

  // At a piece boundary or next to one, at an end, outside the text, or anywhere.
  std::int64_t anyPosition(std::int64_t length, const std::vector<std::int32_t>& boundaries) {
    const std::uint64_t roll = random_.below(100);
    if (roll < 40 && !boundaries.empty()) {
      const std::int64_t b = boundaries[random_.below(boundaries.size())];
      return std::clamp<std::int64_t>(b + random_.between(-1, 1), 0, length);
    }
    if (roll < 50) return 0;
    if (roll < 60) return length;
    if (roll < 63) return -random_.between(1, 3);
    if (roll < 66) return length + random_.between(1, 3);
    return random_.between(0, length);
  }

  // A typed text: one character in most cases; a word one time in `wordIn`, a paste of up to
  // 200 characters one time in `pasteIn`. Line feeds one character in `feedIn`, carriage returns
  // and CRLF pairs somewhat rarer.
  std::string typed(std::uint64_t feedIn, std::uint64_t wordIn, std::uint64_t pasteIn) {
    std::int64_t n = 1;
    if (random_.chance(1, pasteIn))
      n = random_.between(20, 200);
    else if (random_.chance(1, wordIn))
      n = random_.between(2, 10);
    std::string s;
    while (static_cast<std::int64_t>(s.size()) < n) {
      const std::uint64_t roll = random_.below(feedIn * 4);
      if (roll < 4)
        s += '\n';
      else if (roll < 6)
        s += '\r';
      else if (roll < 8)
        s += "\r\n";
      else
        s += static_cast<char>('a' + random_.below(26));
    }
    return s;
  }

  // A text that starts or ends at a break character, to meet one across a piece edge.
  std::string edgeText() {
    static const char* const Texts[] = {"\n", "\r", "\r\n", "\n\r", "\na", "a\r", "\r\r",
                                        "\n\n", "ab\r", "\ncd", "\r\nx", "y\r\n"};
    return random_.pick(Texts);
  }

  // The position right after a carriage return of the model that a line feed follows, or -1.
  std::int64_t pairCut(const BreakModel& model) {
    const std::string& text = model.text();
    if (text.size() < 2) return -1;
    const std::size_t from = random_.below(text.size());
    std::size_t at = text.find("\r\n", from);
    if (at == std::string::npos) at = text.find("\r\n");
    return at == std::string::npos ? -1 : static_cast<std::int64_t>(at + 1);
  }

  std::int32_t limitLength() {
    static const std::int32_t Lengths[] = {1,    2,    16,   31,   32,   33,   511,  512,
                                           513,  1022, 1023, 1024, 1025, 1026, 2047, 2048,
                                           2049, 4999, 5000, 0};
    const std::int32_t n = random_.pick(Lengths);
    return n > 0 ? n : static_cast<std::int32_t>(random_.between(1, 5000));
  }

  std::int32_t limitBreaks() {
    static const std::int32_t Breaks[] = {0,  1,  15, 16,  17,  31,  32,  33,  34,  63,
                                          64, 65, 66, 127, 128, 129, 130, 256, 600, -1};
    const std::int32_t b = random_.pick(Breaks);
    return b >= 0 ? b : static_cast<std::int32_t>(random_.between(0, 600));
  }

  // `n` characters of which exactly `breaks` (at most n) start a line break: line feeds and
  // carriage returns at random places, some carriage returns followed by a line feed that adds
  // no break.
  std::string textWith(std::int32_t n, std::int32_t breaks) {
    breaks = std::min(breaks, n);
    std::string s(static_cast<std::size_t>(n), ' ');
    for (char& c : s) c = static_cast<char>('a' + random_.below(26));
    std::vector<std::int32_t> slots(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) slots[static_cast<std::size_t>(i)] = i;
    std::vector<bool> chosen(static_cast<std::size_t>(n), false);
    for (std::int32_t i = 0; i < breaks; ++i) {
      const std::size_t j = i + random_.below(static_cast<std::uint64_t>(n - i));
      std::swap(slots[static_cast<std::size_t>(i)], slots[j]);
      chosen[static_cast<std::size_t>(slots[static_cast<std::size_t>(i)])] = true;
    }
    for (std::int32_t i = 0; i < n; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (chosen[at]) {
        // A line feed right after a carriage return would start no break: make it one too.
        s[at] = (i > 0 && s[at - 1] == '\r') || random_.chance(1, 3) ? '\r' : '\n';
      } else if (i > 0 && s[at - 1] == '\r' && random_.chance(1, 2)) {
        s[at] = '\n';  // completes a CRLF pair: no break of its own
      }
    }
    return s;
  }

  ScenarioKind kind_;
  ScenarioRandom random_;
  std::int64_t cursor_ = 0;  // where the last text ended
};
