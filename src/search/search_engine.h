#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "search/block_scan.h"
#include "display/help_context.h"
#include "search/block_walk.h"
#include "search/search_state.h"
#include "options/settings.h"
#include "document/current_file.h"
#include "document/page_view.h"
#include "document/page_window.h"

namespace bl {

struct Ui;

// The search settings dialog as the search operations see it: they open it when
// the search string is empty.
class SearchSpecEditor {
 public:
  virtual ~SearchSpecEditor() = default;
  virtual void search_dialog(int16_t leaf) = 0;
  bool replace_form = false;  // set by the caller just before opening the replace form
  // The page row (0..19) the dialog keeps clear of: edit mode's cursor row, or 10.
  int16_t cursor_row = 0;
};

// Finds the search string in the current file: forward from the last match in 320-byte
// blocks that overlap by the pattern's length, and backward through the matches found.
class SearchEngine {
 public:
  SearchEngine(Ui& ui, Settings& settings, CurrentFile& file, SearchState& state, PageWindow& window,
               PageView& page, SearchSpecEditor& dialog);

  // Both return true when they found a match and show it on the page.
  bool search_forward();
  bool search_backward();
  // search_pattern = search_string, upper-cased (a-z) unless case_sensitive.
  void prepare_pattern();
  void show_not_found();
  void highlight_match();

  // The pattern prepared for a walk over the file, on the scanning path chosen.
  PatternScanner scanner() const;

  std::string search_pattern;
  bool stepped_back = true;
  ScanPath scan_path = widest_scan_path();  // every path gives the same results
  // The bytes read at once by a walk over the file: its first window, and the largest
  // that the windows grow to; a replacement's windows, all of one size. Tests make them
  // small to put many window seams into a small file.
  int64_t walk_window_bytes = BlockWalk::kWindowBytes;
  int64_t walk_window_largest = BlockWalk::kLargestWindowBytes;
  int64_t replace_window_bytes = BlockWalk::kReplaceWindowBytes;
  // Asked while a long search runs whether the user stops it; none: it runs to its end.
  EscapePoll* escape = nullptr;
  // The help leaf base given to the dialog when a search opens it itself: the view
  // mode's, until edit mode sets its own.
  int16_t dialog_leaf = help_leaf::kViewSearch;

  static constexpr int kHistorySlots = 199;

 private:
  int64_t forward_start();
  bool find_next();  // search_forward; false when nothing was found
  // The forward searches of the history rebuild, up to the first match at or past
  // limit, with their effect on last_found, the page offset and the history but without
  // drawing each match. Returns the number of matches, -1 when the user stopped it
  // (everything is then as it was before).
  int64_t collect_matches(int64_t limit);
  void not_found();  // the page stays where it is; says so
  void record_match(int64_t offset);
  void show_found();  // draws the page with the last match highlighted

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  SearchState& state_;
  PageWindow& window_;
  PageView& page_;
  SearchSpecEditor& dialog_;
};

// A search string inside a message box line: a "~" of it is shown as "~" without ending
// the line there (within_line); every other byte is a glyph of the box.
std::string message_safe(const std::string& text);

}  // namespace bl
