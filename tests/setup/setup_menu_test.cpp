// The setUp menu in the whole program on the test platform: which item it starts on,
// Data path and select File, the monitor cycle, the colour menu and its sample, the
// mouse parameters and save Options.
#include "setup/setup_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/cp437.h"
#include "setup/colour_setup.h"
#include "setup/data_path.h"
#include "setup/file_selector.h"
#include "options/option_file.h"
#include "options/option_language.h"
#include "options/program_files.h"
#include "setup/save_options.h"
#include "shell/program.h"
#include "support/file_operations_parts.h"
#include "support/test_platform.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

constexpr int kEnter = 0x0D, kEsc = 0x1B;

// The program on real files in a temporary C:\ (no help file: the first key answers its
// message). At every key wait the screen and what a test asks for are kept.
struct SetupScenario : ::testing::Test {
  std::unique_ptr<TestPlatform> tp = TestPlatform::with_files();
  std::unique_ptr<Program> program;
  struct Wait {
    VideoMemory video;
    int16_t setup_item = 0;  // the item under the setUp bar, 0 when the menu is closed
    bool setup_only = false; // the setUp menu is the topmost window
    uint8_t sample_slot = 0; // colour-scheme slot 1
    bool sample_open = false;
    bool mouse_open = false;
  };
  std::vector<Wait> waits;
  std::function<void()> on_wait;
  int reads_seen = -1;

  SetupScenario() {
    tp->keyboard.idle_limit_ms = 0;
    tp->keyboard.push_char(' ');
  }

  void keys(std::initializer_list<int> keys) {
    for (int k : keys) k < 0 ? tp->keyboard.push_scan(-k) : tp->keyboard.push_char(k);
  }

  // Runs until the key script is exhausted.
  void run(const std::vector<std::string>& args = {"/G0"}) {
    program = std::make_unique<Program>(tp->platform());
    tp->keyboard.on_poll = [this] { watch(); };
    try {
      program->run(args);
      ADD_FAILURE() << "the program quit";
    } catch (const ScriptExhausted&) {
    }
  }

  void watch() {
    if (tp->keyboard.reads == reads_seen) return;
    reads_seen = tp->keyboard.reads;
    if (on_wait) on_wait();
    SetupMenu& m = program->setup_menu();
    Ui& ui = program->ui();
    Wait w{ui.video, 0, false, ui.windows.colours.slot(1), m.sample_window.is_open(), m.mouse_window.is_open()};
    w.setup_only = m.window.is_open() && !m.menu_type_window.is_open() && !m.mouse_window.is_open() &&
                   !program->file_selector().pick_window.is_open() &&
                   !program->file_selector().drive_window.is_open() && !ui.messages.message_window.is_open();
    for (int n = 1; n <= 7 && m.window.is_open(); ++n)
      if (w.video.at(m.window.x + 1, m.window.y + n).attr == static_cast<uint8_t>(m.window.bar_attr)) w.setup_item = n;
    waits.push_back(w);
  }

  // The bar's item at each wait where the setUp menu stood alone.
  std::vector<int16_t> menu_items() const {
    std::vector<int16_t> out;
    for (const Wait& w : waits)
      if (w.setup_only) out.push_back(w.setup_item);
    return out;
  }
  const Wait& last() const { return waits.back(); }
  Settings& settings() { return program->settings(); }
};

TEST_F(SetupScenario, SelectFileIsPreselectedAndAgainAfterDataPath) {
  tp->dir->write("sub/a.txt", "a");
  // setUp; Data path, Esc in the drive window; Data path, walk into SUB, Esc; Data path,
  // accept C:\SUB.
  keys({kEnter, -scan::Up, kEnter, kEsc, -scan::Up, kEnter, kEnter, 'S', kEnter, kEsc, -scan::Up, kEnter, kEnter,
        'S', kEnter, kEnter});
  run();
  EXPECT_EQ(menu_items(), (std::vector<int16_t>{2, 1, 2, 1, 2, 1, 2}));
  EXPECT_EQ(settings().data_path, "C:\\SUB");
}

TEST_F(SetupScenario, AnAcceptedPathClosesTheFileEvenWhenItCannotBeReached) {
  tp->dir->write("data.txt", "hello");
  tp->dir->write("sub/x.txt", "x");
  // The walk stands in C:\SUB when the directory disappears; accept path then fails.
  on_wait = [this] {
    const WindowDesc& pick = program->file_selector().pick_window;
    if (pick.is_open() && program->file_selector().work_path == "C:\\SUB") fs::remove_all(tp->dir->path() / "sub");
  };
  keys({kEnter, -scan::Up, kEnter, kEnter, 'S', kEnter, kEnter, ' '});
  run({"/G0", "/Fdata.txt"});
  EXPECT_FALSE(program->current_file().is_open());
  EXPECT_EQ(program->settings().file_name, "");
  EXPECT_NE(row_text(waits[waits.size() - 2].video, 21).find(" Unable to find the requested drive-directory."),
            std::string::npos);
  EXPECT_EQ(row_text(last().video, 2, 18, 31), "     view     ") << "the bar offers View no more";
  EXPECT_EQ(settings().data_path, "C:\\") << "the nearest folder that is left";
}

// The data path's folder deleted by another program: the walk starts in the nearest
// folder left, and a cancelled walk leaves the data path there, each time said so.
TEST_F(SetupScenario, ADeletedDataPathFallsBackToTheNearestFolderLeft) {
  tp->dir->write("a/b/x.txt", "x");
  tp->dir->write("a/keep.txt", "k");
  on_wait = [this] {
    if (program->setup_menu().window.is_open()) fs::remove_all(tp->dir->path() / "a/b");
  };
  keys({kEnter, -scan::Up, kEnter, kEnter, ' ', kEsc, ' '});
  run({"/G0", "/DC:\\A\\B"});
  std::vector<std::string> shown;
  for (const Wait& w : waits)
    if (const std::string line = row_text(w.video, 20); line.find(" is gone:") != std::string::npos) shown.push_back(line);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find(" The folder C:\\A\\B is gone:"), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find(" The data path C:\\A\\B is gone:"), std::string::npos) << shown[1];
  EXPECT_EQ(settings().data_path, "C:\\A");
  EXPECT_EQ(tp->dir->read("a/keep.txt"), "k");
}

TEST_F(SetupScenario, ACancelledWalkLeavesTheFileOpen) {
  tp->dir->write("data.txt", "hello");
  keys({kEnter, -scan::Up, kEnter, kEnter, kEsc});
  run({"/G0", "/Fdata.txt"});
  EXPECT_TRUE(program->current_file().is_open());
  EXPECT_EQ(program->settings().file_name, "DATA.TXT");
}

TEST_F(SetupScenario, SelectFileOpensTheChosenFileAndLeavesSetUp) {
  tp->dir->write("d/first.txt", "1");
  tp->dir->write("d/second.txt", "22");
  keys({kEnter, kEnter, -scan::Right, kEnter});
  run({"/G0", "/DC:\\D"});
  EXPECT_EQ(program->settings().file_name, "SECOND.TXT");
  EXPECT_TRUE(program->current_file().is_open());
  EXPECT_FALSE(program->setup_menu().window.is_open()) << "back on the menu bar";
  EXPECT_EQ(row_glyphs(last().video, 5, 14, 35), "File Name═►SECOND.TXT░");
  EXPECT_EQ(row_text(last().video, 2, 18, 31), "     View     ");
}

TEST_F(SetupScenario, MonitorCyclesAndRedrawsTheWholeScreen) {
  keys({kEnter, -scan::Down, kEnter, kEnter, kEnter});
  run();
  ASSERT_EQ(menu_items(), (std::vector<int16_t>{2, 3, 3, 3, 3}));
  struct Step {
    const char* name;
    uint8_t frame;  // the main window's top-left corner
  };
  // The corner of the main window: Background 8Fh in colour, 2Fh mapped for monochrome.
  const Step steps[] = {{"EGA+", 0x8F}, {"EGA+", 0x8F}, {"MONO", static_cast<uint8_t>(Screen::mono_attr(0x2F) & 0x7F)}, {"CGA ", 0x0F}, {"EGA+", 0x8F}};
  size_t i = 0;
  for (const Wait& w : waits) {
    if (!w.setup_only) continue;
    SCOPED_TRACE(steps[i].name);
    EXPECT_EQ(row_text(w.video, 6, 13, 16), steps[i].name);
    EXPECT_EQ(w.video.at(1, 1).attr, steps[i].frame);
    ++i;
  }
  EXPECT_EQ(settings().monitor_choice, 2);
  EXPECT_EQ(settings().monitor_mask, 7);
  EXPECT_EQ(program->ui().screen.colour_mask, 0xFF);
}

TEST_F(SetupScenario, DefaultColorsRestoresTheEightValues) {
  keys({kEnter, -scan::Down, -scan::Down, -scan::Down, kEnter, 'D'});
  run({"/G0", "/L0 1", "/L2 7", "/L7 200"});
  EXPECT_EQ(settings().colour_table, kDefaultColourTable);
  EXPECT_EQ(program->ui().windows.colours.slots(), kDefaultColourTable);
  EXPECT_EQ(last().video.at(1, 1).attr, 0x8F) << "the screen is drawn in them at once";
  EXPECT_TRUE(last().setup_only) << "the colour menu is done";
}

TEST_F(SetupScenario, ColourSampleWrapsAroundAndShowsTheCandidate) {
  // Options is white on ... background 15, foreground 0: Up wraps the background to 0,
  // Right the foreground to 15.
  keys({kEnter, -scan::Down, -scan::Down, -scan::Down, kEnter, 'O', -scan::Up, -scan::Right, kEnter});
  run({"/G0", "/L0240"});
  EXPECT_EQ(settings().colour_table[0], 0x0F);
  // The sample's waits: the start, after Up, after Right.
  std::vector<uint8_t> samples;
  for (const Wait& w : waits)
    if (w.sample_open) samples.push_back(w.sample_slot);
  EXPECT_EQ(samples, (std::vector<uint8_t>{0xF0, 0x00, 0x0F}));
  EXPECT_EQ(program->ui().windows.colours.slot(0), 0x0F);
}

TEST_F(SetupScenario, EscInTheSampleKeepsTheOldColourAndTheMenuTypeWindow) {
  keys({kEnter, -scan::Down, -scan::Down, -scan::Down, kEnter, 'M'});
  for (int i = 0; i < 20; ++i) keys({-scan::Up, -scan::Left});
  keys({kEsc});
  run();
  EXPECT_EQ(settings().colour_table[1], 0xF9);
  EXPECT_TRUE(program->setup_menu().menu_type_window.is_open());
  EXPECT_FALSE(program->setup_menu().sample_window.is_open());
}

TEST_F(SetupScenario, MouseParameters) {
  // Left Button twice; X: clear, 0x12C (300), Enter; Y: 99999, which does not fit 16 bits
  // (a beep, the field stays open), then Esc.
  keys({kEnter, -scan::Down, -scan::Down, kEnter, 'L', 'L', 'X', -scan::CtrlEnd, '0', 'x', '1', '2', 'C', kEnter,
        'Y', -scan::CtrlEnd, '9', '9', '9', '9', '9', kEnter, kEsc});
  run({"/G0", "/ML1", "/MY64"});
  const WindowDesc& m = program->setup_menu().mouse_window;
  EXPECT_EQ(m.x, 18);
  EXPECT_EQ(m.y, 6);
  std::vector<std::string> left_button;
  for (const Wait& w : waits)
    if (w.mouse_open) left_button.push_back(row_text(w.video, m.y + 3, m.x + 18, m.x + 22));
  ASSERT_GE(left_button.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(left_button.begin(), left_button.begin() + 3),
            (std::vector<std::string>{"    1", "    2", "    1"}));
  EXPECT_EQ(settings().left_button, 1);
  EXPECT_EQ(settings().mickeys_per_pixel_x, 300);
  EXPECT_EQ(settings().mickeys_per_pixel_y, 64) << "Esc kept it";
  EXPECT_EQ(tp->speaker.beeps, 2) << "the message of the missing help file, and 99999 refused";
  EXPECT_EQ(tp->mouse.ratio_h, 300) << "the driver has the new sensitivity";
  EXPECT_EQ(tp->mouse.ratio_v, 64);
}

TEST_F(SetupScenario, SaveOptionsFromSetUpAndFromTheExitMenu) {
  struct Case {
    const char* what;
    std::initializer_list<int> keys;
  };
  const Case cases[] = {
      {"setUp", {kEnter, -scan::End, kEnter}},
      {"eXit", {kEsc, -scan::Down, kEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    waits.clear();
    reads_seen = -1;
    fs::remove(tp->dir->path() / "bytelore.cfg");
    if (&c != &cases[0]) tp->keyboard.push_char(' ');  // the help file's message again
    keys(c.keys);
    run({"/G0", "/SNEEDLE"});
    EXPECT_NE(row_text(last().video, 21).find(" C:\\BYTELORE.CFG option file updated."), std::string::npos)
        << screen_dump(last().video);
    EXPECT_NE(tp->dir->read("bytelore.cfg").find("\r\n/SNEEDLE\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace bl::test

namespace bl::test {
namespace {

struct NoOptionActions final : OptionActions {
  void open_file() override {}
  void change_data_path(std::string_view) override {}
  void monitor_changed() override {}
  std::string start_directory() override { return "C:\\"; }
  std::string program_path() override { return "C:\\BYTELORE.EXE"; }
};

// The menu on its own, with the printer codes dialog and the screen redraw recorded.
struct SetupMenuParts : ::testing::Test, SetupScreen, FileOperationsParts {
  DataPath data_path{ui, settings, files};
  HelpContext help;
  FileSelector selector{ui, settings, file, files, help};
  NoOptionActions actions;
  OptionLanguage language{settings, settings.file_name, actions};
  ProgramFiles program_files{tp->dos()};
  OptionFile option_file{tp->dos(), settings, settings.file_name, ui.windows.colours, program_files, language};
  SaveOptions save{ui.messages, option_file};
  ColourSetup colours{ui, settings, page_window, background};
  std::vector<int16_t> dialog_help_pages;  // the help page at each call of the dialog
  std::vector<int16_t> dialog_items;       // the open menu's chosen item it was given
  int redraws = 0;
  SetupMenu menu{{ui, settings, file, files, data_path, selector, save, colours, help, *this,
                  [this](const WindowDesc& beside) {
                    dialog_help_pages.push_back(help.page);
                    dialog_items.push_back(beside.is_open() ? beside.current : 0);
                  }}};

  SetupMenuParts() {
    settings.animation_delay = 0;  // the animation drops keys typed ahead
    ui.keys.set_animation_delay_source(&settings.animation_delay);
  }
  void redraw_main_screen() override { ++redraws; }
  void mouse_sensitivity_changed() override {}
};

TEST_F(SetupMenuParts, EditPrintOpensThePrinterCodesDialogAndTheMenuStays) {
  tp->keyboard.push_char('P');
  tp->keyboard.push_char('P');
  tp->keyboard.push_scan(scan::Right);
  EXPECT_EQ(menu.setup_menu(3), scan::Right * 256) << "Right goes back to the menu bar";
  EXPECT_EQ(dialog_help_pages, (std::vector<int16_t>{help_page::kPrinterCodes, help_page::kPrinterCodes}));
  EXPECT_EQ(dialog_items, (std::vector<int16_t>{SetupMenu::kEditPrint, SetupMenu::kEditPrint}));
  EXPECT_EQ(menu.next_item, SetupMenu::kEditPrint);
  EXPECT_EQ(redraws, 0);
}

TEST_F(SetupMenuParts, ColoursAndMonitorRedrawTheWholeScreen) {
  tp->keyboard.push_char('M');                      // Monitor
  tp->keyboard.push_char('C');                      // menu Colors
  tp->keyboard.push_char(0x1B);                     // leave the menu-type window
  tp->keyboard.push_char(0x1B);                     // leave setUp
  EXPECT_EQ(menu.setup_menu(3), 0);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(settings.monitor_choice, 0);
  EXPECT_FALSE(menu.window.is_open());
}

}  // namespace
}  // namespace bl::test
