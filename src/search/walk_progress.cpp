/*
 * Keeps the screen alive during a long pass over the file and shows how far it has come. The pass
 * calls at() with each offset it reaches; draw() then writes offset and percentage into the box
 * that at() has opened. Both intervals are tested against the platform clock, so a frequent caller
 * costs little drawing. Once set, stopped_ stays set, and later calls keep answering true.
 */
#include "search/walk_progress.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "input/program_quit.h"
#include "screen/ui.h"

namespace bl {

namespace {

int decimal_digits(int64_t v) {
  int n = 1;
  for (; v >= 10; v /= 10) ++n;
  return n;
}

}  // namespace

// width_ is computed from file_size_, which the class declares earlier and so is already set.
WalkProgress::WalkProgress(Ui& ui, std::string name, int64_t file_size, EscapePoll* escape)
    : ui_(ui),
      name_(std::move(name)),
      file_size_(std::max<int64_t>(file_size, 0)),
      escape_(escape),
      start_ms_(ui.platform.clock.milliseconds()),
      width_(decimal_digits(file_size_)) {}

WalkProgress::~WalkProgress() {
  if (shown_) ui_.messages.action_box(action::kPop);
}

bool WalkProgress::at(int64_t offset) {
  // A walk that may stop (a search, a count; not a replace) is a safe point: a signal
  // that asked the program to end ends it here, however short the walk.
  if (escape_ != nullptr) end_at_safe_point();
  ui_.screen.present_if_due();
  const int64_t now = ui_.platform.clock.milliseconds();
  if (stopped_ || now - start_ms_ < kQuietMs || (shown_ && now - last_ms_ < kRefreshMs)) return stopped_;
  last_ms_ = now;
  if (!shown_) {
    // The blanks reserve room for draw(), which writes width_ + 5 characters: the offset, a blank,
    // three digits and "%".
    ui_.messages.set_action_label(action::kWorking,
                                  " " + name_ + " " + std::string(static_cast<size_t>(width_ + 6), ' ') + "~");
    ui_.messages.action_box(action::kWorking);
    shown_ = true;
  }
  draw(offset);
  ui_.screen.present();
  if (escape_ != nullptr && escape_->escape_pressed()) stopped_ = true;
  return stopped_;
}

void WalkProgress::draw(int64_t offset) {
  offset = std::clamp<int64_t>(offset, 0, file_size_);
  // 250 of 1000 gives 25; an empty file counts as done, which also avoids dividing by zero.
  const int64_t percent = file_size_ > 0 ? offset * 100 / file_size_ : 100;
  char text[48];
  std::snprintf(text, sizeof text, "%*" PRId64 " %3" PRId64 "%%", width_, offset, percent);
  const WindowDesc& box = ui_.messages.action_window;
  const int x = box.x + 3 + static_cast<int>(name_.size());
  const int y = box.y + 1;
  ui_.screen.put_text(x, y, text);
  for (int i = 0; text[i] != '\0'; ++i) ui_.screen.put_attr(x + i, y, static_cast<uint8_t>(box.bar_attr));
}

}  // namespace bl
