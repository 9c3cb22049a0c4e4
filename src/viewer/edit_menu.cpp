#include "viewer/edit_menu.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"
#include "display/keyhelp_line.h"
#include "platform/typed_number.h"
#include "screen/ui.h"
#include "screen/window_op.h"
#include "document/file_stamp_text.h"
#include "document/page_view.h"
#include "document/read_only.h"

namespace bl {

namespace {

constexpr int kOptionsSlot = 0, kViewSlot = 5;  // colour slots: menus, the page window

// The date's field shows 8 characters, the room before the menu's frame, and scrolls for
// the four-digit years beyond 2079.
constexpr int16_t kSizeWidth = 8, kDateWidth = 8, kTimeWidth = 5;
constexpr auto kDateLength = static_cast<int16_t>(kDateTextMax);
constexpr int16_t kFieldLeftOfMenu = 8;  // the panel's values stand 8 columns left of the menu


}  // namespace

EditMenu::EditMenu(Ui& ui, CurrentFile& file, const SearchState& search, FileOperations& files,
                   HelpContext& help, PageWindow& page_window, PageView& page, SearchSpecEditor& dialog,
                   GlobalModify& modify, EditFile edit_file)
    : title(),
      items(" Backup before edit~ edit File         \x10~\x11"
            "edit Size~\x11"
            "edit Date~\x11"
            "edit Time~ Globally modify   \x10~"),
      modify_title(cp437("╡ Modification ╞")),
      modify_items(" Lower case the file ~ Upper case the file~ Proper the file~ Search and Replace~"),
      ui_(ui), file_(file), search_(search), files_(files), help_(help), page_window_(page_window), page_(page),
      dialog_(dialog), modify_(modify),
      edit_file_(std::move(edit_file)) {
  menu = window_at({.style = 13, .x = 33, .y = 3, .rows = 6, .fill_attr = slot_mark(kOptionsSlot)});
  modify_menu = window_at({.style = 12, .x = 1, .y = 1, .rows = 4, .fill_attr = slot_mark(kOptionsSlot)});  // placed beside its item on opening
}

int16_t EditMenu::edit_menu() {
  WindowEngine& engine = ui_.windows;
  int16_t start_item = file_.backup_made() ? kEditFile : kBackup;
  for (;;) {
    if (engine.menu_window(window_op::kOpen, menu, title, items) != 0) return 0;
    menu.current = start_item;
    // The bar first: its key wait's end shows the busy line, which the key help replaces.
    engine.menu_window(window_op::kPaintBar, menu, title, items);
    help_.set_help_context(help_page::kEditMenu);
    ui_.messages.show_keyhelp(kPullDownKeys);
    ui_.keys.wait_key_animated();
    const int16_t key = engine.menu_window(window_op::kChooseReturningLeftRight, menu, title, items);
    start_item = menu.current;
    if (key != 0 || menu.current == 0) {
      engine.menu_window(window_op::kClose, menu, title, items);
      return key;
    }
    const bool stay = act_on_item(menu.current, start_item);
    engine.menu_window(window_op::kClose, menu, title, items);
    if (!stay) return 0;
  }
}

bool EditMenu::act_on_item(int16_t item, int16_t& start_item) {
  switch (item) {
    case kBackup:
      backup_before_edit();
      start_item = kEditFile;
      return true;
    case kEditFile:
      help_.set_help_context(help_page::kEditMode);
      if (edit_file_)
        edit_file_();
      else
        ui_.messages.beep();  // no edit mode wired in
      return false;
    case kEditSize: edit_size(); return true;
    case kEditDate: edit_date(); return true;
    case kEditTime: edit_time(); return true;
    case kGloballyModify: globally_modify(); return true;
    default: return true;
  }
}

void EditMenu::backup_before_edit() {
  help_.set_help_context(help_page::kBackup);
  if (ui_.platform.dos.exists(file_.backup_name()) &&
      ui_.messages.show_message(" .BK! Backup file already exists.~ Press ESCAPE to cancel the backup, "
                                "any other key to replace. ~") == 0)
    return;
  files_.make_backup();
}

bool EditMenu::edit_value(int16_t item, int16_t width, std::string& text, int16_t max_length, int64_t* number) {
  field.x = static_cast<int16_t>(menu.x - kFieldLeftOfMenu);
  field.y = static_cast<int16_t>(menu.y + item);
  field.width = width;
  field.max_length = std::max(width, max_length);
  ui_.messages.show_keyhelp(kValueFieldKeys);
  if (number != nullptr) return ui_.fields.edit_number(field, text, *number) == 0;
  return ui_.fields.edit_field(field, text) == 0;
}

// In the field's place, never over the menu's frame beside it.
void EditMenu::show_value(int16_t item, const std::string& text) {
  std::string shown = text;
  shown.resize(static_cast<size_t>(field.width), ' ');
  ui_.screen.put_text(menu.x - kFieldLeftOfMenu, menu.y + item, shown);
}

// A value that names no real date or time is refused: the message quotes it and the
// panel shows the old value again.
void EditMenu::refuse_value(int16_t item, std::string_view what, const std::string& typed, const std::string& old_text) {
  std::string shown = typed;
  trim_right(shown);
  std::replace(shown.begin(), shown.end(), '~', ' ');  // "~" would end the message's line
  ui_.messages.show_message(std::string(what) + shown + ". Nothing changed. ~");
  show_value(item, old_text);
}

void EditMenu::edit_size() {
  help_.set_help_context(help_page::kEditSize);
  if (refuse_read_only(ui_.messages, file_)) return;
  const std::string old_text = std::to_string(file_.file_size());
  std::string text = old_text;
  // Wide enough for the present size in either form.
  const auto width = static_cast<int16_t>(std::max<int>(kSizeWidth, typed_number_width(file_.file_size())));
  int64_t size = 0;
  if (!edit_value(kEditSize, width, text, 0, &size)) return;
  if (size == file_.file_size()) return;
  // A negative size has no meaning, and a size the disk cannot take leaves the file as
  // it was: both are said so and change nothing.
  if (size < 0) {
    ui_.messages.show_message(" A negative size is refused. ~");
    show_value(kEditSize, old_text);
    return;
  }
  if (report_change_failure(ui_.messages, file_.set_size(size), "The size could not be changed", file_, size - file_.file_size()))
    show_value(kEditSize, old_text);
}

void EditMenu::edit_date() {
  help_.set_help_context(help_page::kEditDate);
  if (refuse_read_only(ui_.messages, file_)) return;
  const DosResult<FileStamp> stamp = file_.stamp();
  if (!stamp.ok()) {
    ui_.messages.show_message(" The date could not be read. ~");
    return;
  }
  const std::string old_text = date_text(stamp.value);
  std::string text = old_text;
  // An unchanged field writes nothing: a stamp the words cannot hold exactly (a file
  // older than 1980) keeps its real date.
  if (!edit_value(kEditDate, kDateWidth, text, kDateLength) || text == old_text) return;
  const std::optional<uint16_t> date = date_from_text(text);
  if (!date) {
    refuse_value(kEditDate, " There is no such date: ", text, old_text);
    return;
  }
  FileStamp changed = stamp.value;
  changed.date = *date;
  if (report_change_failure(ui_.messages, file_.set_stamp(changed), "The date could not be changed", file_))
    show_value(kEditDate, old_text);
}

void EditMenu::edit_time() {
  help_.set_help_context(help_page::kEditTime);
  if (refuse_read_only(ui_.messages, file_)) return;
  const DosResult<FileStamp> stamp = file_.stamp();
  if (!stamp.ok()) {
    ui_.messages.show_message(" The time could not be read. ~");
    return;
  }
  const std::string old_text = time_text(stamp.value);
  std::string text = old_text;
  if (!edit_value(kEditTime, kTimeWidth, text) || text == old_text) return;
  const std::optional<uint16_t> time = time_from_text(text, stamp.value.time);
  if (!time) {
    refuse_value(kEditTime, " There is no such time: ", text, old_text);
    return;
  }
  FileStamp changed = stamp.value;
  changed.time = *time;
  if (report_change_failure(ui_.messages, file_.set_stamp(changed), "The time could not be changed", file_))
    show_value(kEditTime, old_text);
}

void EditMenu::globally_modify() {
  WindowEngine& engine = ui_.windows;
  modify_menu.x = column_beside(menu);
  modify_menu.y = row_level_with(menu, kGloballyModify);
  if (engine.menu_window(window_op::kOpen, modify_menu, modify_title, modify_items) != 0) return;
  help_.set_help_context(help_page::kGlobalModify);
  ui_.messages.show_keyhelp(kSubMenuKeys);
  engine.menu_window(window_op::kChoose, modify_menu, modify_title, modify_items);
  const int16_t chosen = modify_menu.current;
  if (chosen != 0 && !refuse_read_only(ui_.messages, file_)) {
    switch (chosen) {
      case kLowerCase: modify_.global_modify(CaseChange::lower); break;
      case kUpperCase: modify_.global_modify(CaseChange::upper); break;
      case kProperCase: modify_.global_modify(CaseChange::proper); break;
      case kSearchReplace: replace_dialog(); break;
      default: break;
    }
  }
  engine.menu_window(window_op::kClose, modify_menu, modify_title, modify_items);
}

// The replace form opens over the file's page, so that a search from it (F5, Shift+F5)
// shows its match in the page window instead of drawing the page over the menus; a
// match found stays in view until a key is pressed.
void EditMenu::replace_dialog() {
  WindowDesc& page = page_window_.desc;
  page.fill_attr = slot_mark(kViewSlot);
  WindowEngine& engine = ui_.windows;
  const bool page_open = engine.menu_window(window_op::kOpen, page, page_window_.title, page_window_.items) == 0;
  if (page_open) {
    page_.invalidate();
    page_.draw_page();
    page_.draw_search_status();
  }
  dialog_.replace_form = true;
  dialog_.cursor_row = 10;
  ui_.keys.set_busy_notice(false);
  // The dialog shows the replace form's key-help line itself.
  dialog_.search_dialog(help_leaf::kGlobalModifySearch);
  dialog_.replace_form = false;
  if (page_open && search_.last_found >= 0) {
    ui_.messages.show_keyhelp(kMatchShownKeys);
    ui_.keys.get_key();
  }
  ui_.keys.set_busy_notice(true);
  if (page_open) engine.menu_window(window_op::kClose, page, page_window_.title, page_window_.items);
  page_.invalidate();
}

}  // namespace bl
