#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "search/block_scan.h"
#include "search/search_engine.h"

namespace bl::test {

// The block walk written out plainly, one 320-byte block at a time, as the oracle the
// fast walk must agree with: blocks prepared with their 00h stand-in (none: the 00h
// bytes stay), case folded before the stand-in goes in.
struct LiteralWalk {
  std::string data;
  std::string pattern;  // as typed
  std::string replacement;
  bool fold = false;
  bool replace_form = false;

  std::string folded(std::string s) const {
    if (fold)
      for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  }
  // The block as the search compares it.
  std::string prepare(int64_t at, int64_t n) {
    std::string raw = data.substr(static_cast<size_t>(at), static_cast<size_t>(n));
    bool used[256] = {};
    for (unsigned char c : raw) used[c] = true;
    for (unsigned char c : folded(pattern)) used[c] = true;
    if (replace_form)
      for (unsigned char c : replacement) used[c] = true;
    int sub = 0;
    for (int v = 1; v <= 253 && sub == 0; ++v)
      if (!used[v]) sub = v;
    std::string b = folded(raw);
    for (char& c : b)
      if (c == 0) c = static_cast<char>(sub);
    return b;
  }
  int64_t size() const { return static_cast<int64_t>(data.size()); }

  int64_t search(int64_t start) {
    const std::string p = folded(pattern);
    const auto m = static_cast<int64_t>(p.size());
    for (;;) {
      const int64_t n = std::max<int64_t>(0, std::min<int64_t>(320, size() - start));
      const std::string b = start < size() ? prepare(start, n) : std::string();
      const size_t i = b.find(p);
      if (i != std::string::npos) return start + static_cast<int64_t>(i);
      start += 320 - m;
      if (start >= size()) return -1;
    }
  }
  int64_t count_or_replace(bool replace) {
    const std::string p = folded(pattern);
    const auto m = static_cast<int64_t>(p.size());
    int64_t count = 0;
    for (int64_t pos = 0;;) {
      const int64_t n = std::max<int64_t>(0, std::min<int64_t>(320, size() - pos));
      const std::string b = pos < size() ? prepare(pos, n) : std::string();
      for (size_t k = b.find(p); k != std::string::npos; k = b.find(p, k + 1)) {
        ++count;
        if (replace) data.replace(static_cast<size_t>(pos) + k, replacement.size(), replacement);
      }
      pos += 320 - m + 1;
      if (pos > size()) return count;
    }
  }
};

// The forward and backward searches step by step, each forward search a literal walk
// from behind the last match, with the page offset and the history they leave. The
// history rebuild of a backward search that runs out after finding matches shows no
// message; one that finds none shows one.
struct LiteralSearch {
  LiteralWalk walk;
  int64_t last_found = -400;
  int64_t page_offset = 0;
  std::array<int64_t, 200> history{};
  int16_t count = 0;
  bool stepped_back = true;
  bool restart = true;
  int messages = 0;

  int64_t len() const { return static_cast<int64_t>(walk.pattern.size()); }
  bool forward(bool quiet = false) {
    int64_t start = last_found >= 0 ? last_found : 0;
    stepped_back = false;
    if (restart)
      restart = false;
    else
      ++start;
    const int64_t f = walk.search(start);
    if (f < 0) {
      if (!quiet) ++messages;
      return false;
    }
    last_found = f;
    if (page_offset > f || f - page_offset + len() > 320) page_offset = f / 16 * 16;
    history[static_cast<size_t>(count)] = f;
    if (++count >= 199) count = 0;
    return true;
  }
  bool backward() {
    const int64_t d = last_found - page_offset;
    if (d < 0 || d > 320) {
      count = 0;
      const int64_t limit = page_offset + 320 - len();
      while (last_found < limit)
        if (!forward(true)) break;
    }
    if (count == 0) {
      ++messages;
      return false;
    }
    --count;
    if (!stepped_back && count > 0) --count;
    last_found = history[static_cast<size_t>(count)];
    if (page_offset > last_found || last_found - page_offset + len() > 320)
      page_offset = std::max<int64_t>((last_found + len() - 304) / 16 * 16, 0);
    stepped_back = true;
    return true;
  }
};

// Runs body once on each scanning path this machine has, chosen on the engine.
template <class Body>
void on_each_scan_path(SearchEngine& engine, Body body) {
  for (const ScanPath path : {ScanPath::avx2, ScanPath::sse2, ScanPath::scalar}) {
    if (!scan_path_available(path)) continue;
    SCOPED_TRACE("scan path " + std::to_string(static_cast<int>(path)));
    engine.scan_path = path;
    body();
  }
}

}  // namespace bl::test
