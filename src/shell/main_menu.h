#pragma once
#include <cstdint>
#include <string>

#include "display/window_desc.h"

namespace bl {

struct Ui;
struct CurrentFile;
struct HelpContext;
class FileOperations;
class MainScreen;

// The menu bar across the top of the main screen: setUp, View, Edit, Print, eXit.
class MainMenu {
 public:
  MainMenu(Ui& ui, MainScreen& main_screen, CurrentFile& file, FileOperations& files, HelpContext& help);

  // Draws the bar with the current choice marked; View, Edit and Print are offered
  // (capital hot letters) only while a file is open. Returns the window engine's result.
  int16_t draw_main_menu();
  // One pass of the bar: acts on pending_menu_key, or asks the user when there is none,
  // and leaves the choice in bar.current and menu_choice_valid.
  void run_main_menu();

  static constexpr int16_t kSetup = 1, kView = 2, kEdit = 3, kPrint = 4, kExit = 5;

  WindowDesc bar;
  std::string bar_items = "    setUp     ~     View     ~     Edit     ~    Print     ~     eXit~";
  const std::string bar_title;
  int16_t menu_choice = 0;
  int16_t pending_menu_key = 0;
  bool menu_choice_valid = false;

 private:
  void ask_user();
  int16_t choice_for_key(int16_t current, int16_t key);

  Ui& ui_;
  MainScreen& main_screen_;
  CurrentFile& file_;
  FileOperations& files_;
  HelpContext& help_;
};

}  // namespace bl
