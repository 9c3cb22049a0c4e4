#include "search/search_engine.h"

#include <algorithm>
#include <cstring>

#include "screen/ui.h"

namespace bl {

namespace {

// The search string as the program compares it: at most 20 bytes, 00h a byte like any other.
std::string_view string_part(const std::string& s) {
  return std::string_view(s.data(), std::min(s.size(), Settings::kSearchMax));
}

}  // namespace

// The message box keeps 00h for a shown "~": the string's own 00h bytes are shown as the
// blanks they are on the screen.
std::string message_safe(const std::string& text) {
  std::string shown(string_part(text));
  std::replace(shown.begin(), shown.end(), '\0', ' ');
  return within_line(shown);
}

SearchEngine::SearchEngine(Ui& ui, Settings& settings, CurrentFile& file, SearchState& state,
                           PageWindow& window, PageView& page, SearchSpecEditor& dialog)
    : ui_(ui), settings_(settings), file_(file), state_(state), window_(window), page_(page), dialog_(dialog) {}

void SearchEngine::prepare_pattern() {
  search_pattern = std::string(string_part(settings_.search_string));
  if (settings_.case_sensitive == 0)
    for (char& c : search_pattern) c = static_cast<char>(upper_letter(static_cast<uint8_t>(c)));
}

PatternScanner SearchEngine::scanner() const {
  return PatternScanner(search_pattern, settings_.case_sensitive == 0, scan_path);
}

void SearchEngine::show_not_found() {
  ui_.messages.show_message(" String \"" + message_safe(settings_.search_string) + "\" not found! ~");
}

bool SearchEngine::search_forward() { return find_next(); }

namespace {

// The last block of a walk that starts at start with this stride.
int64_t last_block_from(int64_t start, int64_t stride, int64_t file_size) {
  return start >= file_size ? 0 : (file_size - start - 1) / stride;
}

}  // namespace

// Where a forward search starts: at the last match when a restart was asked for (the
// request is used up), else one past it; from 0 without one.
int64_t SearchEngine::forward_start() {
  int64_t start = state_.last_found >= 0 ? state_.last_found : 0;
  stepped_back = false;
  if (state_.search_restart)
    state_.search_restart = false;
  else
    ++start;
  return start;
}

bool SearchEngine::find_next() {
  int64_t start = forward_start();

  prepare_pattern();
  if (search_pattern.empty()) {
    dialog_.cursor_row = 10;
    dialog_.search_dialog(dialog_leaf);
    if (search_pattern.empty()) return false;
  }

  const auto m = static_cast<int64_t>(search_pattern.size());
  const int64_t stride = kPageBytes - m;

  // A search that finds nothing, or that the user stops, leaves the page and its
  // highlight as they were.
  int64_t found = -1;
  bool stopped = false;
  {
    // The progress box is gone before the page is drawn.
    const PatternScanner scan = scanner();
    WalkProgress progress(ui_, "Search", file_.file_size(), escape);
    BlockWalk walk(file_, scan, walk_window_bytes, walk_window_largest);
    walk.progress = &progress;
    found = walk.search(start, stride, last_block_from(start, stride, file_.file_size()));
    stopped = walk.stopped();
  }
  if (found < 0) {
    if (!stopped) show_not_found();
    return false;
  }

  state_.last_found = found;
  const auto len = static_cast<int64_t>(string_part(settings_.search_string).size());
  if (file_.page_offset() > found || found - file_.page_offset() + len > kPageBytes)
    file_.set_page_offset(found / kLineBytes * kLineBytes);
  record_match(found);
  show_found();
  return true;
}

void SearchEngine::show_found() {
  page_.invalidate();  // a highlight of an earlier match goes
  page_.draw_page();
  highlight_match();
  page_.draw_search_status();
}

// One walk visits the matches that the repeated forward searches would find one by one:
// each starts behind the match before, so the next one is the next occurrence. Only the
// last of them is ever seen on the page, so none is drawn here.
int64_t SearchEngine::collect_matches(int64_t limit) {
  const SearchState before = state_;
  const int64_t page_before = file_.page_offset();
  const bool stepped_before = stepped_back;
  int64_t start = forward_start();
  const auto m = static_cast<int64_t>(search_pattern.size());
  const int64_t stride = kPageBytes - m;
  const PatternScanner scan = scanner();
  WalkProgress progress(ui_, "Search", file_.file_size(), escape);
  BlockWalk walk(file_, scan, walk_window_bytes, walk_window_largest);
  walk.progress = &progress;
  const int64_t found_count = walk.each_match(start, stride, last_block_from(start, stride, file_.file_size()),
                                              [&](int64_t found) {
    state_.last_found = found;
    if (file_.page_offset() > found || found - file_.page_offset() + m > kPageBytes)
      file_.set_page_offset(found / kLineBytes * kLineBytes);
    record_match(found);
    return found >= limit;
  });
  if (!walk.stopped()) return found_count;
  state_ = before;
  file_.set_page_offset(page_before);
  stepped_back = stepped_before;
  return -1;
}

void SearchEngine::record_match(int64_t offset) {
  int16_t& n = state_.found_count;
  n = std::clamp<int16_t>(n, 0, kHistorySlots - 1);
  state_.found_history[n] = offset;
  if (++n >= kHistorySlots) n = 0;
}

bool SearchEngine::search_backward() {
  const auto len = static_cast<int64_t>(string_part(settings_.search_string).size());
  const int64_t d = state_.last_found - file_.page_offset();
  if (d < 0 || d > kPageBytes) {
    // Collect the matches up to the end of the page shown. A walk that runs out after
    // finding some shows no message: the step below shows one of them.
    state_.found_count = 0;
    const int64_t limit = file_.page_offset() + kPageBytes - len;
    if (state_.last_found < limit) {
      prepare_pattern();
      // Without a search string the first forward search opens the dialog.
      if (search_pattern.empty() && !find_next()) return false;
      const int64_t collected = state_.last_found < limit ? collect_matches(limit) : 0;
      if (collected < 0) return false;  // stopped by the user: all as it was
      if (collected == 0 && state_.found_count == 0) {
        show_not_found();
        return false;
      }
      // A history that wrapped to its first slot has nothing to step back to: the last
      // match stays on the page with the message.
      if (state_.found_count == 0) show_found();
    }
  }
  int16_t& n = state_.found_count;
  n = std::clamp<int16_t>(n, 0, kHistorySlots - 1);
  if (n == 0) {
    show_not_found();
    return false;
  }
  --n;
  if (!stepped_back && n > 0) --n;
  state_.last_found = state_.found_history[n];

  if (file_.page_offset() > state_.last_found || state_.last_found - file_.page_offset() + len > kPageBytes) {
    const int64_t top = (state_.last_found + len - 304) / kLineBytes * kLineBytes;
    file_.set_page_offset(std::max<int64_t>(top, 0));
  }
  page_.invalidate();  // a highlight of an earlier match goes
  page_.draw_page();
  highlight_match();
  stepped_back = true;
  page_.draw_search_status();
  return true;
}

void SearchEngine::highlight_match() {
  const auto len = static_cast<int64_t>(string_part(settings_.search_string).size());
  const WindowDesc& d = window_.desc;
  const auto attr = static_cast<uint8_t>(d.bar_attr);
  for (int64_t k = 0; k < len; ++k) {
    const int64_t p = state_.last_found + k - file_.loaded_offset();
    if (p < 0 || p >= kPageBytes) continue;  // only cells of the page shown
    const int line = static_cast<int>(p / kLineBytes), column = static_cast<int>(p % kLineBytes);
    const int y = d.y + 1 + line;
    ui_.screen.put_attr(d.x + 10 + 3 * column, y, attr);
    ui_.screen.put_attr(d.x + 11 + 3 * column, y, attr);
    ui_.screen.put_attr(d.x + 59 + column, y, attr);
  }
}

}  // namespace bl
