#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "display/help_context.h"
#include "screen/field_editor.h"
#include "display/window_desc.h"
#include "search/search_engine.h"
#include "search/search_state.h"
#include "document/current_file.h"
#include "document/file_operations.h"
#include "viewer/global_modify.h"
#include "document/page_view.h"
#include "document/page_window.h"

namespace bl {

struct Ui;

// The main menu's Edit pull-down: a backup copy before editing, edit mode, the file's
// size, date and time typed over the information panel, and the Modification submenu
// with the case changes and the search dialog's replace form.
class EditMenu {
 public:
  // Runs edit mode on the current file ("edit File").
  using EditFile = std::function<void()>;

  EditMenu(Ui& ui, CurrentFile& file, const SearchState& search, FileOperations& files, HelpContext& help,
           PageWindow& page_window, PageView& page, SearchSpecEditor& dialog, GlobalModify& modify,
           EditFile edit_file);

  // 0 when left with Esc or after edit File, otherwise the key the menu does not use,
  // for the menu bar to act on.
  int16_t edit_menu();

  enum Item : int16_t { kBackup = 1, kEditFile, kEditSize, kEditDate, kEditTime, kGloballyModify };
  enum ModifyItem : int16_t { kLowerCase = 1, kUpperCase, kProperCase, kSearchReplace };

  WindowDesc menu;
  const std::string title;
  const std::string items;
  WindowDesc modify_menu;
  const std::string modify_title;
  const std::string modify_items;

 private:
  // Acts on the chosen item; false when the menu is to be left (after edit File).
  bool act_on_item(int16_t item, int16_t& start_item);
  void backup_before_edit();
  void edit_size();
  void edit_date();
  void edit_time();
  void globally_modify();
  void replace_dialog();

  // The edit_field run over the panel value of an item; true when Enter accepted it.
  // With `number`, the text must be a number (beeps otherwise), stored there. The field
  // holds max_length characters, at least width.
  bool edit_value(int16_t item, int16_t width, std::string& text, int16_t max_length = 0,
                  int64_t* number = nullptr);
  // After a refused change the panel shows the value as it is again.
  void show_value(int16_t item, const std::string& text);
  void refuse_value(int16_t item, std::string_view what, const std::string& typed, const std::string& old_text);

  // The value fields over the panel: the menu sets place and width for each.
  FieldSpec field;

  Ui& ui_;
  CurrentFile& file_;
  const SearchState& search_;
  FileOperations& files_;
  HelpContext& help_;
  PageWindow& page_window_;
  PageView& page_;
  SearchSpecEditor& dialog_;
  GlobalModify& modify_;
  EditFile edit_file_;
};

}  // namespace bl
