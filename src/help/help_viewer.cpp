/*
 * Shows one page of a help file in a frame window with a text window inside it, and turns keys
 * into page and leaf changes. load_help_file must have opened and indexed the file before
 * show_help does anything. show_help then loops: it prepares the page, opens the frame if needed
 * and runs help_key_loop. Keys draw nothing themselves; they move current_page_ or current_leaf_,
 * and the loops compare these with prepared_page_ and shown_leaf_ to see what to redraw. A new
 * leaf replaces the text window alone, a new page the frame too.
 */
#include "help/help_viewer.h"

#include <algorithm>
#include <cstdio>

#include "display/keyhelp_line.h"
#include "platform/cp437.h"
#include "screen/messages.h"
#include "screen/window_op.h"

namespace bl {

namespace {

constexpr int16_t kNoHelpPage = 64;
constexpr int kHelpSlot = 4;  // messaGes
constexpr int kFrameColumn = 2;
constexpr int kTextColumn = 4;
constexpr size_t kTitleKeyIndex = 12;    // the x of "Help Page x"
constexpr size_t kTitleBlankFrom = 16;   // blanked up to kTitleBlankTo
constexpr size_t kTitleBlankTo = 71;
constexpr size_t kTitleTextFrom = 17;

// The help file through a DOS handle; the handle's own cache makes small reads cheap.
class DosHelpSource final : public HelpSource {
 public:
  // The handle is borrowed: HelpViewer opens and closes it.
  DosHelpSource(Dos& dos, int16_t handle) : dos_(dos), handle_(handle) {}
  int32_t read_at(int64_t pos, uint8_t* buffer, int32_t n) override {
    // A failed seek or read is reported as 0 bytes, the same as the end of the file.
    if (!dos_.seek(handle_, pos, SeekFrom::start).ok()) return 0;
    const auto got = dos_.read(handle_, buffer, n);
    return got.ok() ? got.value : 0;
  }

 private:
  Dos& dos_;
  int16_t handle_;
};

// Exchanges foreground and background: 0x1F becomes 0xF1.
uint8_t swap_nibbles(int16_t attr) {
  const auto a = static_cast<uint8_t>(attr);
  return static_cast<uint8_t>((a << 4) | (a >> 4));
}

}  // namespace

HelpViewer::HelpViewer(Ui& ui, HelpContext& context, ProgramFiles& files)
    : ui_(ui), context_(context), files_(files) {
  // 16 characters, 56 blanks and the closing corner make 73, so the blanks are indexes 16 to 71
  // and the corner is 72; the kTitle constants depend on this.
  frame_title_ = cp437("╡ Help Page x ═\x10") + std::string(56, ' ') + cp437("╞");
}

HelpViewer::~HelpViewer() {
  // Opened for reading: there is nothing pending that a failed close could lose.
  if (handle_ != 0) (void)ui_.platform.dos.close(handle_);
}

void HelpViewer::load_help_file() {
  Dos& dos = ui_.platform.dos;
  std::string path = dos.program_path();
  // Expects a three-letter extension: A.EXE becomes A.HLP in the program's directory.
  if (path.size() >= 3) path.replace(path.size() - 3, 3, "HLP");
  if (!dos.exists(path)) {
    // The search gets the bare file name: C:\\X\\A.HLP is looked for as A.HLP.
    const size_t cut = path.find_last_of(":\\");
    files_.find_program_file(cut == std::string::npos ? path : path.substr(cut + 1));
    path = files_.found_path;
  }
  if (handle_ != 0) {
    (void)dos.close(handle_);  // read only, as above
    handle_ = 0;
  }
  // The reader was built on the source, so it goes first. If the open below fails, the null reader
  // keeps show_help from starting.
  reader_.reset();
  source_.reset();
  pages_ = HelpPages{};
  const auto opened = dos.open(path, OpenMode::read);
  if (!opened.ok()) {
    ui_.keyhelp.set_help_present(false);
    show_missing_message(path);
    return;
  }
  handle_ = opened.value;
  source_ = std::make_unique<DosHelpSource>(dos, handle_);
  reader_ = std::make_unique<HelpReader>(*source_);
  pages_ = index_help_pages(*reader_);
  ui_.keyhelp.set_help_present(true);
}

// A long path keeps its end, so that the message still fits on the screen.
void HelpViewer::show_missing_message(const std::string& name) {
  ui_.messages.show_message(line_with_path(" ", name, " not present! ") + "~ Help WILL NOT be available. ~");
}

void HelpViewer::show_help() {
  if (!help_present() || context_.page == kNoHelpPage || !reader_ || pages_.last_page < 0) return;
  // The page and leaf are put back at the end, so browsing does not change what they were before
  // the call.
  const int16_t remembered_page = current_page_;
  const int16_t remembered_leaf = current_leaf_;
  current_page_ = std::max<int16_t>(context_.page, 0);
  ui_.messages.push_keyhelp();
  // Nobody is timed out while reading help; the caller's wait goes on afterwards.
  const int16_t timeout = ui_.keys.key_timeout();
  const bool hide = ui_.keys.countdown_hidden();
  ui_.keys.clear_key_timeout();
  reader_->invalidate();
  // current_page_ is never negative here, so -1 makes prepare_help_page measure the page on the
  // first turn.
  prepared_page_ = -1;
  leaving_ = false;

  while (!leaving_) {
    ui_.messages.show_keyhelp(kLoadingNotice);
    prepare_help_page();
    if (!frame_window_.is_open()) open_frame();
    if (!frame_window_.is_open()) break;
    std::string_view keyhelp = kHelpViewerKeys;
    // A page with a single leaf has no use for the leaf keys, which stand at the end of the text.
    if (layout_.last_leaf == 0) keyhelp.remove_suffix(kHelpLeafKeysLength);
    ui_.messages.show_keyhelp(keyhelp);
    draw_leaf_number();
    help_key_loop();
    // True after a page change and also after Enter or Esc, which set prepared_page_ to -1.
    // Clearing the context leaf makes the next page start at its first leaf.
    if (current_page_ != prepared_page_) {
      context_.leaf = 0;
      ui_.windows.menu_window(window_op::kClose, frame_window_, frame_title_, " ~");
    }
  }
  if (frame_window_.is_open()) ui_.windows.menu_window(window_op::kClose, frame_window_, frame_title_, " ~");
  prepared_page_ = -1;

  // Without a limit beforehand there is nothing to restore after the clear above.
  if (timeout > 0) ui_.keys.set_key_timeout(timeout, hide);
  ui_.messages.pop_keyhelp();
  current_page_ = remembered_page;
  current_leaf_ = remembered_leaf;
  context_.leaf = 0;
}

void HelpViewer::prepare_help_page() {
  // The context may name a page the file does not have; the last one is shown instead.
  if (current_page_ > pages_.last_page) current_page_ = pages_.last_page;
  if (current_page_ != prepared_page_) {
    prepared_page_ = current_page_;
    layout_ = measure_help_page(*reader_, pages_.page_offsets[static_cast<size_t>(current_page_)]);
    // Blanks the whole title area first, or the end of a longer previous title would stay visible.
    std::fill(frame_title_.begin() + kTitleBlankFrom, frame_title_.begin() + kTitleBlankTo + 1, ' ');
    frame_title_[kTitleKeyIndex] = help_page_char(current_page_);
    frame_title_.replace(kTitleTextFrom, layout_.title.size(), layout_.title);
    current_leaf_ = context_.leaf;
  }
  // The leaf from the context may lie beyond the end of this page.
  current_leaf_ = std::clamp<int16_t>(current_leaf_, 0, layout_.last_leaf);
  shown_leaf_ = current_leaf_;
  read_shown_leaf();
  // Both windows keep their place while the frame is open, because leaf changes reuse it.
  if (!frame_window_.is_open()) place_windows();
}

void HelpViewer::read_shown_leaf() {
  const HelpLeaf leaf = read_help_leaf(*reader_, layout_.leaf_offsets[static_cast<size_t>(shown_leaf_)]);
  // A '~' inside a line makes an extra line; the window holds only the page's height.
  leaf_text_ = first_items(leaf.text, layout_.page_height);
  if (leaf_text_.empty()) leaf_text_.assign(1, '~');
}

// Short pages sit in the middle of the screen.
void HelpViewer::place_windows() {
  const int16_t height = layout_.page_height;
  frame_window_.style = 12;
  frame_window_.x = kFrameColumn;
  // A page of kHelpLeafLines lines starts on row 2, one six lines shorter on row 5.
  frame_window_.y = static_cast<int16_t>(std::max((kHelpLeafLines - height) / 2 + 2, 2));
  frame_window_.rows = height;
  text_window_.style = 21;
  text_window_.x = kTextColumn;
  text_window_.y = static_cast<int16_t>(frame_window_.y + 1);
  text_window_.rows = height;
}

void HelpViewer::open_frame() {
  frame_window_.fill_attr = slot_mark(kHelpSlot);
  // Nonzero means the window did not open; show_help then finds the frame closed and breaks off
  // its loop.
  if (ui_.windows.menu_window(window_op::kOpen, frame_window_, frame_title_, " ~") != 0) {
    prepared_page_ = -1;
    leaving_ = true;
    return;
  }
  if (layout_.last_leaf == 0) return;
  // The bottom border: with y 2 and 10 rows the text fills rows 3 to 12 and the border is row 13.
  const int bottom = frame_window_.y + frame_window_.rows + 1;
  char count[8];
  std::snprintf(count, sizeof count, "%-2d", layout_.last_leaf + 1);
  // The x of this text lands in column x + 71, where the leaf count is written over it. The 1 is
  // in column x + 69, the second of the two cells draw_leaf_number fills.
  ui_.screen.put_text(frame_window_.x + 55, bottom, cp437("╡ MORE - LEAF 1/x  ╞"));
  ui_.screen.put_text(frame_window_.x + 71, bottom, count);
}

void HelpViewer::draw_leaf_number() {
  if (layout_.last_leaf == 0) return;
  char number[8];
  std::snprintf(number, sizeof number, "%2d", current_leaf_ + 1);
  ui_.screen.put_text(frame_window_.x + 68, frame_window_.y + frame_window_.rows + 1, number);
}

void HelpViewer::help_key_loop() {
  text_window_.fill_attr = slot_mark(kHelpSlot);
  if (ui_.windows.menu_window(window_op::kOpen, text_window_, "", leaf_text_) != 0) {
    prepared_page_ = -1;
    leaving_ = true;
    return;
  }
  // Reverses the colours of the frame's title row over 71 cells, from column 5 to 75.
  const uint8_t title_bar = swap_nibbles(text_window_.text_attr);
  for (int x = text_window_.x + 1; x <= text_window_.x + 71; ++x)
    ui_.screen.put_attr_raw(x, frame_window_.y, title_bar);
  draw_help_scroll_bar();
  // Runs until a key changes the page or leaf or leaves help; a key that selects the page and leaf
  // already shown just waits for the next one.
  while (!leaving_ && current_page_ == prepared_page_ && current_leaf_ == shown_leaf_)
    act_on_key(read_help_key());
  ui_.windows.menu_window(window_op::kClose, text_window_, "", leaf_text_);
}

void HelpViewer::draw_help_scroll_bar() {
  const int column = frame_window_.x + frame_window_.width + 1;
  const int first = frame_window_.y + 1;
  const int rows = frame_window_.rows;
  if (rows == 1) {
    ui_.screen.put_char(column, first, 0x04);
    return;
  }
  const int leaves = layout_.last_leaf + 1;
  for (int r = 0; r < rows; ++r) ui_.screen.put_char(column, first + r, 0xB3);
  // The thumb needs two rows for its arrows, so top stops at rows - 2 and bottom is at least top +
  // 1. With 10 rows and 3 leaves, the second leaf gives top 3 and bottom 6; with 20 leaves, the
  // last gives 8 and 9.
  const int top = std::min(rows * current_leaf_ / leaves, rows - 2);
  const int bottom = std::max(std::min(top + rows / leaves, rows - 1), top + 1);
  ui_.screen.put_char(column, first + top, 0x1E);
  for (int r = top + 1; r < bottom; ++r) ui_.screen.put_char(column, first + r, 0xB1);
  ui_.screen.put_char(column, first + bottom, 0x1F);
}

// Keys come straight from the key events, not through get_key: inside help F1 goes to
// the index instead of opening help again, and Alt+D / Alt+R do nothing.
KeyEvent HelpViewer::read_help_key() {
  // A replayed macro key returns without a real wait, so the screen is brought up to date here.
  ui_.screen.present();
  return ui_.keys.read_plain_key();
}

int64_t HelpViewer::next_page_offset() const {
  // On the last page this reads the entry after it, so page_offsets must hold one more offset than
  // there are pages.
  return pages_.page_offsets[static_cast<size_t>(current_page_ + 1)];
}

void HelpViewer::go_to_page(int page) {
  // Only the upper end is limited; callers must not pass a negative page.
  current_page_ = static_cast<int16_t>(std::min<int>(page, pages_.last_page));
}

void HelpViewer::act_on_key(const KeyEvent& key) {
  Messages& messages = ui_.messages;
  if (key.char_code == 0) {
    switch (key.scan_code) {
      case scan::F1:
        go_to_page(0);
        current_leaf_ = 0;
        break;
      case scan::Home:
        current_leaf_ = 0;
        break;
      case scan::End:
        current_leaf_ = layout_.last_leaf;
        break;
      case scan::Up:
        if (current_leaf_ == 0) messages.beep();
        else --current_leaf_;
        break;
      case scan::Down:
        // The start of the next page bounds the search for another leaf.
        if (help_leaf_follows(layout_, current_leaf_, next_page_offset())) ++current_leaf_;
        else messages.beep();
        break;
      case scan::PgUp:
        if (current_page_ == 0) messages.beep();
        else go_to_page(current_page_ - 1);
        break;
      case scan::PgDn:
        if (current_page_ >= pages_.last_page) messages.beep();
        else go_to_page(current_page_ + 1);
        break;
      default:
        break;  // other extended keys (mouse moves among them) do nothing here
    }
    return;
  }
  const int c = key.char_code;
  // Digits select pages 0 to 9 and letters 10 to 35 in either case; with last_page 12, Z shows
  // page 12.
  if (c >= '0' && c <= '9') go_to_page(c - '0');
  else if (c >= 'A' && c <= 'Z') go_to_page(10 + c - 'A');
  else if (c >= 'a' && c <= 'z') go_to_page(10 + c - 'a');
  else if (c == '\r' || c == 0x1B) {
    // leaving_ ends both loops, and the -1 makes show_help close the frame.
    prepared_page_ = -1;
    leaving_ = true;
  } else {
    messages.beep();
  }
}

}  // namespace bl
