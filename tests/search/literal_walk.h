#pragma once
#include <cstdint>
#include <cstring>
#include <string>

namespace bl::test {

// The block walk written out plainly, one 320-byte block at a time, as the oracle the
// fast walk must agree with: blocks prepared with their 00h stand-in (none: the block is
// cut at its first 00h and counts one message), case folded before the stand-in goes in.
struct LiteralWalk {
  std::string data;
  std::string pattern;  // as typed
  std::string replacement;
  bool fold = false;
  bool replace_form = false;
  int messages = 0;

  std::string folded(std::string s) const {
    if (fold)
      for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
  }
  // The block as the search compares it: up to its first 00h.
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
    if (sub == 0) ++messages;
    std::string b = folded(raw);
    for (char& c : b)
      if (c == 0) c = static_cast<char>(sub);
    return b.substr(0, std::strlen(b.c_str()));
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

}  // namespace bl::test
