#pragma once
#include <string>
#include <vector>

#include "screen/base/window_desc.h"
#include "setup/options/settings.h"
#include "viewer/page/page_window.h"
#include "viewer/page/screen_background.h"

namespace bl {

struct Ui;

// The frame of the whole screen with title and clock, the shaded background, the logo
// panel, the title line and the colours every window of the program is drawn in.
class MainScreen {
 public:
  MainScreen(Ui& ui, Settings& settings, PageWindow& page_window, ScreenBackground& background);

  void prepare_screen();
  void set_default_colours();
  // Effective adapter type from the monitor mask, colour-scheme slots, blinking, and the
  // slot mark of every registered window.
  void apply_colours();
  void draw_main_screen();
  void draw_main_window();
  void draw_title_line();
  void draw_logo_panel();
  void clear_screen_rows(int top, int bottom);

  // A window coloured from a slot: apply_colours stores its mark in it. A window given
  // with its title and items also has its colours derived at once, for the windows that
  // are drawn and left on the screen rather than opened (main window, bar, logo).
  void mark_window(WindowDesc& desc, int slot);
  void mark_window(WindowDesc& desc, int slot, const std::string& title, const std::string& items);

  // Cuts the loading notice to "◄!-Please Wait" once start-up is done.
  void loading_done();

  WindowDesc main_window;
  WindowDesc logo_panel;
  std::string main_title;
  std::string logo_items;
  std::string main_items = " ~";
  std::string title_line;
  std::string wait_notice;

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
  const std::string empty_title_;
};

// Six rows of 75 characters: the program's name in block letters, each row ending in FFh.
std::string logo_artwork();

}  // namespace bl
