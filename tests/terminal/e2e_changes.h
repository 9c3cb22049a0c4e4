#pragma once
// The changes the real program makes to a file, driven through its menus on a large file,
// each with a model of the file after it: for the tests that end the program in the middle
// of one (a signal, a kill) and then check that the file is the one before or the one
// after, never anything else.
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "platform/host/terminal_style.h"
#include "pty_harness.h"

namespace bl::test {

inline constexpr const char* kChangeFile = "big.bin";
inline constexpr int64_t kLargeFile = int64_t{64} << 20;  // long enough to be cut in the middle
inline constexpr int64_t kGrownSize = 99'999'999;
inline constexpr const char* kNeedle = "NEEDLE";  // upper case: the text is lower case

// Lower-case words and blanks, with kNeedle at 100 + every 64 KiB.
inline std::string large_text(uint64_t seed) {
  std::string text(static_cast<size_t>(kLargeFile), ' ');
  std::mt19937_64 random(seed);
  for (size_t i = 0; i + 8 <= text.size(); i += 8) {
    uint64_t r = random();
    for (size_t k = 0; k < 8; ++k, r >>= 8) text[i + k] = (r & 0xFF) < 40 ? ' ' : static_cast<char>('a' + (r & 0xFF) % 26);
  }
  for (size_t at = 100; at + 6 <= text.size(); at += 65536) text.replace(at, 6, kNeedle);
  return text;
}

// copies × large_text(seed): a file that takes a while to walk or copy.
inline void write_long_file(const std::string& path, int copies, uint64_t seed) {
  const std::string text = large_text(seed);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < copies; ++i) out << text;
}

// One step on the way to a change: keys, then the text the screen shows once they are taken.
struct Step {
  std::string keys;
  std::string shows;
};

struct Change {
  const char* name;
  std::vector<std::string> options;  // behind the file's name
  std::vector<Step> steps;           // up to the change
  std::string start;                 // the key that starts it
  std::function<std::string(std::string)> after;
};

namespace keys {
inline constexpr const char* kEditKeys = "F2►Hx/AS";
}  // namespace keys

inline std::vector<Change> large_changes() {
  using namespace keys;
  const Step edit_menu{"E", "edit File"};
  const Step edit_mode{"F", kEditKeys};
  auto resized = [](int64_t size) {
    return [size](std::string s) {
      s.resize(static_cast<size_t>(size), '\0');
      return s;
    };
  };
  return {
      {"Insert Block",
       {"/G0"},
       {edit_menu, edit_mode, {kIns, "Insert Block"}, {std::string(kCtrlEnd) + "1", ""}},
       "\r",
       [](std::string s) { return s.insert(0, 1, '\0'); }},
      {"Delete Block",
       {"/G0"},
       {edit_menu, edit_mode, {kDel, "Delete Block"}, {std::string(kCtrlEnd) + "1", ""}},
       "\r",
       [](std::string s) { return s.erase(0, 1); }},
      {"Upper case",
       {"/G0"},
       {edit_menu, {"G", "Upper case the file"}},
       "U",
       [](std::string s) {
         for (char& c : s)
           if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
         return s;
       }},
      {"Search and Replace",
       {"/G0", "/SNEEDLE", "/RPINPIN", "/VY"},
       {edit_menu, {"G", "Search and Replace"}, {"S", "REPLACE WITH"}, {kF7, "ReplaceAll"}},
       kF7,
       [](std::string s) {
         for (size_t at = s.find(kNeedle); at != std::string::npos; at = s.find(kNeedle, at + 6))
           s.replace(at, 6, "PINPIN");
         return s;
       }},
      {"Page write-back",
       {"/G0", "/HN"},
       {edit_menu, edit_mode, {"Z", ""}, {kF10, "This DISPLAY BLOCK MODIFIED"}},
       "W",
       [](std::string s) {
         s[0] = 'Z';
         return s;
       }},
      // The size field is as wide as the present size: 8 digits.
      {"Size grow",
       {"/G0"},
       {edit_menu, {"S", ""}, {std::string(kCtrlEnd) + std::to_string(kGrownSize), ""}},
       "\r",
       resized(kGrownSize)},
      {"Size shrink",
       {"/G0"},
       {edit_menu, {"S", ""}, {std::string(kCtrlEnd) + std::to_string(kLargeFile / 2), ""}},
       "\r",
       resized(kLargeFile / 2)},
  };
}

// Starts the program on the change's file and takes the steps up to the change.
inline bool start_change(PtyHarness& pty, const Change& change, const PtyHarness::Options& options = {}) {
  std::vector<std::string> argv{BYTELORE_PATH, kChangeFile};
  argv.insert(argv.end(), change.options.begin(), change.options.end());
  if (!start_program(pty, argv, "BIG.BIN", options)) return false;
  for (const Step& step : change.steps) {
    pty.send(step.keys);
    if (!step.shows.empty() && !pty.wait_for_text(step.shows)) return false;
    pty.wait_quiet();
  }
  return true;
}

inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// "before", "after", or where the file is neither.
inline std::string file_state(const std::string& actual, const std::string& before, const std::string& after) {
  if (actual == after) return "after";
  if (actual == before) return "before";
  auto first_difference = [&](const std::string& model) {
    size_t i = 0;
    while (i < actual.size() && i < model.size() && actual[i] == model[i]) ++i;
    return i;
  };
  std::ostringstream s;
  s << "neither: " << actual.size() << " bytes (before " << before.size() << ", after " << after.size()
    << "), first difference from before at " << first_difference(before) << ", from after at "
    << first_difference(after);
  return s.str();
}

// The palette entries that differ from the terminal's own, as " index=#RRGGBB": "" when
// the palette is back.
inline std::string palette_changes(const PtyHarness& pty) {
  const PtyHarness fresh;
  std::string out;
  for (int i = 0; i < 256; ++i)
    if (!(pty.palette(i) == fresh.palette(i))) out += " " + std::to_string(i) + "=" + to_string(pty.palette(i));
  return out;
}

// Whether the 16 system colours hold the VGA colours (the program's palette).
inline bool palette_is_vga(const PtyHarness& pty) {
  for (int pc = 0; pc < 16; ++pc) {
    const uint32_t v = kVgaPalette[static_cast<size_t>(pc)];
    const Rgb want{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    if (!(pty.palette(ansi_slot(pc)) == want)) return false;
  }
  return true;
}

// The terminal as the shell wants it back.
inline bool terminal_given_back(const PtyHarness& pty) {
  return !pty.alt_screen() && pty.cursor_visible() && pty.mouse_mode() == 0 && palette_changes(pty).empty();
}

}  // namespace bl::test
