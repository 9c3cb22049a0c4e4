#pragma once
#include <string>
#include <vector>

namespace bl::test {

// Turns LF text into the CR LF text of a help file.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A help file: each page is its header line and body lines (LF-separated, no final LF),
// every page preceded by a marker and the file closed by one.
inline std::string help_file(const std::vector<std::string>& pages) {
  std::string text = "A help file of the tests\n";
  for (const auto& page : pages) text += "\f\n" + page + "\n";
  text += "\f\n";
  return crlf(text);
}

// A page with a header and n body lines "line 1" ... "line n".
inline std::string numbered_page(const std::string& header, int n) {
  std::string page = header;
  for (int i = 1; i <= n; ++i) page += "\nline " + std::to_string(i);
  return page;
}

// Pages 0 .. n-1, page k titled "k Page k" with three body lines.
inline std::vector<std::string> simple_pages(int n) {
  std::vector<std::string> pages;
  for (int k = 0; k < n; ++k) pages.push_back(numbered_page("k Page " + std::to_string(k), 3));
  return pages;
}

}  // namespace bl::test
