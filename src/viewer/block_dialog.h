#pragma once
#include <cstdint>
#include <string>

#include "display/help_context.h"
#include "display/window_desc.h"
#include "options/settings.h"
#include "document/block_move.h"
#include "document/current_file.h"
#include "document/page_view.h"
#include "document/page_window.h"

namespace bl {

struct Ui;

// Edit mode's cursor: the byte it stands on (index into the page, -1 on a page without
// bytes) and where it is drawn (row 0..19 and column of the page view).
struct EditCursor {
  int16_t index = 0;
  int16_t row = 0;
  int16_t column = 0;
};

// Edit mode's Del and Ins: a small dialog beside the cursor shows the file position of
// the cursor's byte and asks for a length; then that many bytes are deleted there, or
// zero bytes inserted in front of it, and the page is shown again at the same offset.
class BlockDialogs {
 public:
  BlockDialogs(Ui& ui, Settings& settings, CurrentFile& file, const EditCursor& cursor, PageWindow& window,
               HelpContext& help, PageView& page);

  void delete_block();
  void insert_block();

  WindowDesc delete_desc;
  WindowDesc insert_desc;
  std::string delete_title;
  std::string insert_title;

 private:
  enum class Kind { remove, insert };
  void run(Kind kind);
  // In the open dialog: the length typed, 0 when the field was left without Enter.
  int64_t ask_length(Kind kind, WindowDesc& d, int64_t position);
  MoveOutcome move(Kind kind, int64_t position, int64_t length);
  void report(Kind kind, const MoveOutcome& result, int64_t length);
  int value_digits() const;  // of the largest position and length the dialog shows
  void mark_cursor(uint8_t attr);

  Ui& ui_;
  Settings& settings_;
  CurrentFile& file_;
  const EditCursor& cursor_;
  PageWindow& window_;
  HelpContext& help_;
  PageView& page_;
};

// The dialog's items: " Position" and " Length", with room for numbers of `digits` digits
// (at least 9) behind them.
std::string block_dialog_items(int digits);

}  // namespace bl
