#pragma once
#include <cstdint>

#include "display/help_context.h"
#include "search/count_replace.h"
#include "search/search_dialog.h"
#include "search/search_engine.h"
#include "search/search_state.h"
#include "options/settings.h"
#include "viewer/block_dialog.h"
#include "viewer/edit_mode.h"
#include "document/current_file.h"
#include "document/page_view.h"
#include "document/page_window.h"
#include "viewer/view_mode.h"

namespace bl {

struct Ui;

// The page display, view mode, edit mode with its block dialogs and the search operations
// on the current file, as the program shell uses them.
class Viewer {
 public:
  Viewer(Ui& ui, Settings& settings, CurrentFile& file, PageWindow& window, HelpContext& help);
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  int16_t view_mode() { return view.view_mode(); }
  void edit_mode() { edit.edit_mode(); }

  SearchState search;  // a new file starts a fresh one
  EditCursor cursor;
  PageView page;
  // The dialog and the operations refer to each other; the references are only stored
  // while they are built.
  SearchDialog dialog;
  SearchEngine engine;
  CountReplace counter;
  ViewMode view;
  BlockDialogs blocks;
  EditMode edit;
};

}  // namespace bl
