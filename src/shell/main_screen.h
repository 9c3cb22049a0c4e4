#pragma once
#include <string>
#include <vector>

#include "display/window_desc.h"
#include "setup/colour_setup.h"
#include "options/settings.h"
#include "document/screen_background.h"

namespace bl {

struct Ui;

// The frame of the whole screen with title and clock, the shaded background, the logo
// panel and the title line.
class MainScreen {
 public:
  MainScreen(Ui& ui, Settings& settings, ColourSetup& colours, ScreenBackground& background);

  void prepare_screen();
  void draw_main_screen();
  void draw_main_window();
  void draw_title_line();
  void draw_logo_panel();
  void clear_screen_rows(int top, int bottom);

  // Registers the window with the colour setup (see ColourSetup::mark_window).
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
  Ui& ui_;
  Settings& settings_;
  ColourSetup& colours_;
  ScreenBackground& background_;
  const std::string empty_title_;
};

// Six rows of 75 characters: the program's name in block letters, each row ending in FFh.
std::string logo_artwork();

}  // namespace bl
