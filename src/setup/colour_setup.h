#pragma once
#include <string>
#include <vector>

#include "display/window_desc.h"
#include "options/settings.h"
#include "document/page_window.h"
#include "document/screen_background.h"

namespace bl {

struct Ui;

// Applies the monitor and the colour table of the settings to the screen: the adapter
// type, the slots, blinking, and every window registered here. Start-up, the options
// and setUp all go through it.
class ColourSetup {
 public:
  ColourSetup(Ui& ui, Settings& settings, PageWindow& page_window, ScreenBackground& background);

  void set_default_colours();
  // Effective adapter type from the monitor mask, colour-scheme slots, blinking, and the
  // slot mark of every registered window.
  void apply_colours();
  // A monitor option was read: the engine takes the new mask at once; the slots follow
  // the monitor until the colours are applied again at the end of start-up.
  void monitor_changed();

  // A window coloured from a slot: apply_colours stores its mark in it. A window given
  // with its title and items also has its colours derived at once, for the windows that
  // are drawn and left on the screen rather than opened (main window, bar, logo).
  void mark_window(WindowDesc& desc, int slot);
  void mark_window(WindowDesc& desc, int slot, const std::string& title, const std::string& items);
  // The window whose text colour the screen background takes (the main window).
  void set_background_window(const WindowDesc& desc) { background_window_ = &desc; }

 private:
  struct Marked {
    WindowDesc* desc;
    int slot;
    const std::string* title;  // null: the mark only
    const std::string* items;
  };
  Ui& ui_;
  Settings& settings_;
  PageWindow& page_window_;
  ScreenBackground& background_;
  std::vector<Marked> marked_;
  const WindowDesc* background_window_ = nullptr;
};

}  // namespace bl
