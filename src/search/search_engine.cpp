#include "search/search_engine.h"

#include <algorithm>
#include <cstring>

#include "input/program_quit.h"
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

NullExclusions SearchEngine::exclusions() const {
  NullExclusions ex;
  ex.add(search_pattern);
  if (dialog_.replace_form) ex.add(string_part(settings_.replace_string));
  return ex;
}

PatternScanner SearchEngine::scanner() const {
  return PatternScanner(search_pattern, settings_.case_sensitive == 0, scan_path);
}

void SearchEngine::prepare_block(const uint8_t* bytes, int16_t n) {
  const int len = std::clamp<int>(n, 0, kPageBytes);
  std::memcpy(work_block.data(), bytes, static_cast<size_t>(len));
  // With no value free to stand in (a block holding every byte value), the 00h bytes stay.
  // The whole block is still searched by length, never cut at its first 00h.
  // A pattern holding 00h must meet the block's 00h bytes as they are: no stand-in then.
  const bool pattern_has_null = search_pattern.find('\0') != std::string::npos;
  null_substitute = pattern_has_null ? 0 : choose_null_substitute(bytes, len, exclusions());
  // Letters are folded before 00h gets its stand-in, so that the stand-in stays a value
  // no pattern holds even when it is a small letter.
  if (settings_.case_sensitive == 0)
    for (int i = 0; i < len; ++i) work_block[i] = upper_letter(work_block[i]);
  for (int i = 0; i < len; ++i)
    if (work_block[i] == 0) work_block[i] = null_substitute;
  work_block[len] = 0;
  work_length = len;
}

int SearchEngine::find_in_work_block(int from) const {
  const auto m = static_cast<int>(search_pattern.size());
  if (m == 0) return -1;
  for (int i = std::max(from, 0); i + m <= work_length; ++i)
    if (std::memcmp(work_block.data() + i, search_pattern.data(), static_cast<size_t>(m)) == 0)
      return i;
  return -1;
}

void SearchEngine::present_while_working(void* ui) { static_cast<Ui*>(ui)->screen.present_if_due(); }

void SearchEngine::present_or_stop(void* ui) {
  end_at_safe_point();
  present_while_working(ui);
}

void SearchEngine::show_not_found() {
  ui_.messages.show_message(" String \"" + message_safe(settings_.search_string) + "\" not found! ~");
}

bool SearchEngine::search_forward() { return find_next(); }

bool SearchEngine::find_next() {
  int64_t start = state_.last_found >= 0 ? state_.last_found : 0;
  stepped_back = false;
  if (state_.search_restart)
    state_.search_restart = false;
  else
    ++start;

  prepare_pattern();
  if (search_pattern.empty()) {
    dialog_.cursor_row = 10;
    dialog_.search_dialog(dialog_leaf);
    if (search_pattern.empty()) return false;
  }

  const auto m = static_cast<int64_t>(search_pattern.size());
  const int64_t stride = kPageBytes - m;
  const int64_t last_block = start >= file_.file_size() ? 0 : (file_.file_size() - start - 1) / stride;

  // A search that finds nothing leaves the page, its highlight and the file position as
  // they were.
  const PatternScanner scan = scanner();
  BlockWalk walk(file_, scan);
  walk.on_window = present_or_stop;
  walk.on_window_arg = &ui_;
  const int64_t found = walk.search(start, stride, last_block);
  if (found < 0) {
    // The page was never touched.
    show_not_found();
    return false;
  }

  state_.last_found = found;
  const auto len = static_cast<int64_t>(string_part(settings_.search_string).size());
  if (file_.page_offset() > found || found - file_.page_offset() + len > kPageBytes)
    file_.set_page_offset(found / kLineBytes * kLineBytes);
  page_.invalidate();  // a highlight of an earlier match goes
  page_.draw_page();
  highlight_match();
  record_match(found);
  page_.draw_search_status();
  return true;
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
    // Collect the matches up to the end of the page shown. A forward search that finds
    // nothing has said so already: the walk ends there, with no second message.
    state_.found_count = 0;
    const int64_t limit = file_.page_offset() + kPageBytes - len;
    while (state_.last_found < limit) {
      if (find_next()) continue;
      if (state_.found_count == 0) return false;
      break;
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
