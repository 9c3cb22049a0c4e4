/*
 * Turns the monitor and colour settings into the colours the window engine and the screen use.
 * Windows are registered with mark_window, and apply_colours then works through them in a fixed
 * order: adapter type, slots, window marks, derived colours, background. monitor_changed does only
 * the engine's part and leaves the registered windows alone.
 */
#include "setup/colour_setup.h"

#include "screen/ui.h"
#include "screen/window_op.h"

namespace bl {

ColourSetup::ColourSetup(Ui& ui, Settings& settings, PageWindow& page_window,
                         ScreenBackground& background)
    : ui_(ui), settings_(settings), page_window_(page_window), background_(background) {}

void ColourSetup::mark_window(WindowDesc& desc, int slot) {
  // Only pointers are stored, so the descriptor, title and items must outlive their use here.
  marked_.push_back({&desc, slot, nullptr, nullptr});
  desc.fill_attr = slot_mark(slot);
}

void ColourSetup::mark_window(WindowDesc& desc, int slot, const std::string& title,
                              const std::string& items) {
  marked_.push_back({&desc, slot, &title, &items});
  desc.fill_attr = slot_mark(slot);
}

void ColourSetup::set_default_colours() { settings_.colour_table = kDefaultColourTable; }

void ColourSetup::apply_colours() {
  WindowEngine& engine = ui_.windows;
  // The engine's answer replaces the mask in the settings, and the tests below use that answer.
  settings_.monitor_mask = engine.menu_window(window_op::set_adapter_type(settings_.monitor_mask));
  const int16_t type = settings_.monitor_mask;
  engine.colours.follow_monitor(type == 0, settings_.colour_table);
  if (type > 3) ui_.screen.set_blink(false);

  for (const Marked& m : marked_) m.desc->fill_attr = slot_mark(m.slot);
  // Laying out comes after the marks are stored, and before text_attr is read for the background.
  for (const Marked& m : marked_)
    if (m.title != nullptr) engine.menu_window(window_op::kLayOut, *m.desc, *m.title, *m.items);
  if (background_window_ != nullptr)
    background_.background_attr = static_cast<uint8_t>(background_window_->text_attr);
  // The page starts one row below the window's top line.
  page_window_.origin_x = page_window_.desc.x;
  page_window_.origin_y = static_cast<int16_t>(page_window_.desc.y + 1);
}

void ColourSetup::monitor_changed() {
  WindowEngine& engine = ui_.windows;
  engine.menu_window(window_op::set_adapter_type(settings_.monitor_mask));
  if (settings_.monitor_choice == Settings::kMono) {
    engine.colours.follow_monitor(true, settings_.colour_table);
    return;
  }
  // 0x7F clears the top bit, so 0x9F becomes 0x1F; 0xFF changes nothing.
  ui_.screen.set_colour_mask(settings_.monitor_choice == Settings::kCga ? 0x7F : 0xFF);
  engine.colours.follow_monitor(false, settings_.colour_table);
}

}  // namespace bl
