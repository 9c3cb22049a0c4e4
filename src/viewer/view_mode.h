#pragma once
#include <cstdint>

#include "platform/key_event.h"
#include "display/help_context.h"
#include "document/current_file.h"
#include "search/search_state.h"
#include "document/page_view.h"

namespace bl {

struct Ui;
class SearchDialog;
class SearchEngine;
class CountReplace;

// The row (0..19) of the position marker on the page window's right frame: how far
// through the file the page lies.
int marker_row(int64_t page_offset, int64_t file_size);

// The page offset a moving key of view mode gives, before the clamp; false for a key
// that does not move the page.
bool moved_offset(const KeyEvent& key, int64_t page_offset, int64_t file_size, int64_t& result);
// After every key: an offset past the end becomes the end's line boundary, a negative
// one 0 (and the next search may match at the start). True when it was negative.
bool clamp_offset(int64_t& page_offset, int64_t file_size);
// The main-menu key a leaving key of view mode returns (0, 'E', 'P', 'U', 'X'), or -1.
int16_t leaving_result(const KeyEvent& key);

// The main menu's View: the file page by page, go-to, the search dialog, the searches
// and the count, until a key leaves for the main menu or a neighbouring function.
class ViewMode {
 public:
  ViewMode(Ui& ui, CurrentFile& file, SearchState& search, HelpContext& help, PageView& page,
           SearchDialog& dialog, SearchEngine& engine, CountReplace& counter);

  // Returns the key the main menu acts on next: 0, 69 ('E'), 80 ('P'), 85 ('U'), 88 ('X').
  int16_t view_mode();

 private:
  void act_on_key(const KeyEvent& key);

  Ui& ui_;
  CurrentFile& file_;
  SearchState& search_;
  HelpContext& help_;
  PageView& page_;
  SearchDialog& dialog_;
  SearchEngine& engine_;
  CountReplace& counter_;
};

}  // namespace bl
