#pragma once
#include <cstdint>
#include <string>

#include "platform/key_event.h"
#include "display/help_context.h"
#include "display/window_desc.h"
#include "options/settings.h"
#include "search/search_state.h"
#include "viewer/block_dialog.h"
#include "document/current_file.h"
#include "document/page_view.h"
#include "document/page_window.h"

namespace bl {

struct Ui;
class SearchDialog;
class SearchEngine;
class CountReplace;

// What the cursor and page adjustment after a key did.
struct CursorAdjustment {
  bool leave_key_loop = false;  // the page moved by a line: draw it
  bool beep = false;            // the cursor tried to pass the file's last byte
  bool search_restart = false;  // the page came back to the start of the file
};

// After every key of edit mode: a cursor above or below the page scrolls it by a line,
// the cursor never passes the file's last byte, and the page stays inside the file.
// Afterwards the cursor stands on a byte of the page, or at -1 on a page without bytes.
[[nodiscard]] CursorAdjustment adjust_cursor(int64_t& page_offset, int16_t& cursor_index, int64_t file_size);

// The Edit menu's "edit File": the page as in view mode, with a cursor on one byte; typed
// hexadecimal digits or characters overwrite the bytes of the page, and a changed page is
// written back, after asking, when it is left. Also go-to, the searches, count, replace,
// and Insert and Delete Block at the cursor.
class EditMode {
 public:
  EditMode(Ui& ui, Settings& settings, CurrentFile& file, SearchState& search, EditCursor& cursor,
           PageWindow& window, HelpContext& help, PageView& page, SearchDialog& dialog, SearchEngine& engine,
           CountReplace& counter, BlockDialogs& blocks);

  // Runs until F10.
  void edit_mode();
  // When the page holds changes: asks whether to write them and does so on "Write it";
  // then the page is read afresh when it is drawn next. False when the write failed
  // (and was reported): the page keeps its changes and stays.
  [[nodiscard]] bool flush_page();

  WindowDesc modified_prompt;
  std::string prompt_title;
  std::string prompt_items;

 private:
  struct CursorCells {
    int y = 0;
    int hex_x = 0;   // the byte's first hexadecimal digit
    int char_x = 0;  // the byte's character
  };
  void run_key_loop();
  CursorCells cursor_cells() const;  // of the byte at cursor_index
  CursorCells place_cursor();        // also sets cursor_row and cursor_column
  bool act_on_command(int16_t scan);  // true: leave the key loop
  bool act_on_data(uint8_t ch);  // false: refused
  void put_hex_digit(uint8_t digit, uint8_t byte);
  void put_byte(uint8_t value);
  void cursor_to_match();
  bool write_page_back();
  void move_marker();

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  SearchState& search_;
  EditCursor& cursor_;
  PageWindow& window_;
  HelpContext& help_;
  PageView& page_;
  SearchDialog& dialog_;
  SearchEngine& engine_;
  CountReplace& counter_;
  BlockDialogs& blocks_;

  int digit_phase_ = 0;  // 0: the next digit is the byte's high half, 1: its low half
  bool leave_ = false;
  int marker_row_ = 1;
};

}  // namespace bl
