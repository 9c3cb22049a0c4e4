#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "display/help_context.h"
#include "display/window_desc.h"
#include "search/search_engine.h"
#include "options/settings.h"
#include "search/search_state.h"
#include "document/page_view.h"
#include "document/page_window.h"

namespace bl {

struct Ui;
class CountReplace;

// "Setup Search Text String": edits the search string as characters or as hexadecimal
// pairs (both shown), the case switch, and in the replace form the replacement of the
// same length; starts the searches, the count and the replacement.
class SearchDialog final : public SearchSpecEditor {
 public:
  SearchDialog(Ui& ui, Settings& settings, SearchState& state, PageWindow& window, PageView& page,
               HelpContext& help, SearchEngine& engine, CountReplace& counter);

  // leaf: the help leaf base of the caller's help page (help_leaf::kViewSearch, kEditSearch).
  void search_dialog(int16_t leaf) override;

  WindowDesc desc;
  std::string title;
  std::string items;  // all four items; the search form shows the first two

 private:
  enum class Ending { stay, leave, closed };
  struct Edit {
    int16_t leaf = 0;
    int line = 1;        // 1 search string, 2 replacement
    int n = 0;           // cursor index
    int width = 20;
    int entry_row = 0;
    std::string saved;   // the search string while the replacement line is active
  };

  void draw_entry(const Edit& e);
  void draw_case();
  std::optional<uint8_t> read_hex_byte(const Edit& e);
  void store(Edit& e, uint8_t c);
  Ending act_on_key(Edit& e, int16_t scan);
  bool refuse_empty();  // beeps and says so when the text is empty
  void to_replacement_line(Edit& e);
  void close_window();

  std::string& text() { return settings_.search_string; }

  Ui& ui_;
  Settings& settings_;
  SearchState& state_;
  PageWindow& window_;
  PageView& page_;
  HelpContext& help_;
  SearchEngine& engine_;
  CountReplace& counter_;
};

}  // namespace bl
