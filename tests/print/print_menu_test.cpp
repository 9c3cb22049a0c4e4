// The Print pull-down, the range dialog, the outputs, the Disk File Exists question, the
// progress box, the end of a listing and the printer codes dialog, on real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "support/typed_number_cases.h"
#include "display/help_context.h"
#include "platform/cp437.h"
#include "input/hard_error.h"
#include "platform/fake/faulty_dos.h"
#include "print/print_menu.h"
#include "screen/ui.h"
#include "options/settings.h"
#include "shell/shell_scenario.h"
#include "support/test_doubles.h"
#include "support/test_platform.h"
#include "document/current_file.h"

namespace bl::test {
namespace {

const std::string kArrow = "\xCD\x10";  // ═►
constexpr int kCtrlEnd = 0x75;

// The program's Esc check; a test may put its own answer in its place.
struct Escape final : EscapePoll {
  HardError* real = nullptr;
  int calls = 0;
  std::function<bool(int)> answer;
  bool escape_pressed() override { return answer ? answer(++calls) : (++calls, real->escape_pressed()); }
};

// The print menu on C:\ (a temporary directory) behind the fault layer, with the
// hard-error prompt installed; LPT1 collects into a file of its own directory and LPT2
// names a device that cannot be opened.
struct PrintMenuTest : ::testing::Test {
  TempDir ports;
  std::unique_ptr<TestPlatform> tp;
  std::unique_ptr<FaultyDos> faulty;
  std::unique_ptr<SpyKeyboard> keyboard;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Ui> ui;
  RecordingQuit quit;
  std::unique_ptr<HardError> hard_error;
  Settings settings;
  std::unique_ptr<CurrentFile> current;
  HelpContext help;
  Escape escape;
  std::unique_ptr<PrintMenu> print;
  std::vector<std::string> messages;  // each message box's lines, joined by '~'
  std::vector<std::string> prompts;   // row 25 at each hard-error prompt
  std::vector<VideoMemory> waits;     // the screen at every key wait that changed it
  int message_reads = -1;

  PrintMenuTest() : PrintMenuTest({}) {}
  explicit PrintMenuTest(std::vector<std::pair<std::string, std::string>> env) {
    if (env.empty())
      env = {{"BYTELORE_LPT1", (ports.path() / "lpt1.out").string()},
             {"BYTELORE_LPT2", "/nonexistent/bytelore/lpt2"}};
    tp = TestPlatform::with_files(env);
    faulty = std::make_unique<FaultyDos>(tp->dos());
    keyboard = std::make_unique<SpyKeyboard>(tp->keyboard);
    platform = std::make_unique<Platform>(Platform{tp->console, *keyboard, tp->mouse, *faulty, tp->clock, tp->speaker});
    ui = std::make_unique<Ui>(*platform);
    current = std::make_unique<CurrentFile>(*faulty);
    current->set_journal_setup(JournalSetup{tp->state_files.get(), {}, {}, {}});
    hard_error = std::make_unique<HardError>(ui->hard_error_parts(), quit);
    faulty->set_critical_error_handler(hard_error.get());
    escape.real = hard_error.get();
    print = std::make_unique<PrintMenu>(*ui, settings, *current, help, escape);
    tp->keyboard.on_poll = [this] { watch(); };
    keyboard->on_read = [this] {
      const std::string row25 = row_text(ui->video, 25);
      if (row25.find("NOT READY") != std::string::npos) prompts.push_back(row25.substr(0, 41));
    };
    settings.data_path = "C:\\";
  }
  ~PrintMenuTest() override {
    current.reset();
    faulty->set_critical_error_handler(nullptr);
  }

  void watch() {
    if (waits.empty() || !(waits.back().cells == ui->video.cells)) waits.push_back(ui->video);
    const WindowDesc& m = ui->messages.message_window;
    if (!m.is_open() || tp->keyboard.reads == message_reads) return;
    message_reads = tp->keyboard.reads;
    messages.push_back(window_lines(ui->video, m));
  }

  // Opens C:\DATA.BIN as the current file, dated 2026-12-19 14:30.
  void open(const std::string& contents) {
    tp->dir->write("DATA.BIN", contents);
    ASSERT_EQ(current->open("C:\\DATA.BIN", "DATA.BIN"), DosError::none);
    ASSERT_EQ(current->set_stamp({static_cast<uint16_t>(14 << 11 | 30 << 5),
                                          static_cast<uint16_t>((2026 - 1980) << 9 | 12 << 5 | 19)}),
              DosError::none);
  }

  std::string lpt1() const { return ports.read("lpt1.out"); }

  void keys(const std::string& text) { tp->keyboard.push_text(text); }
  // Keys typed once the listing has run: the Esc check reads and drops every key that
  // waits while the listing runs, so these come after a pause.
  void after_listing(const std::string& text) {
    tp->keyboard.push_idle(1);
    keys(text);
  }
  void key(int scan) { tp->keyboard.push_scan(scan); }
  std::string row(const VideoMemory& v, int y, int from = 1, int to = 80) const { return row_text(v, y, from, to); }
  bool any_wait_shows(int y, const std::string& text) const {
    for (const VideoMemory& v : waits)
      if (row(v, y).find(text) != std::string::npos) return true;
    return false;
  }

  std::string header(int64_t first, int64_t last, int64_t size) const {
    return "\r\n          File Name" + kArrow + "C:\\DATA.BIN\r\n" + "          File Date" + kArrow +
           "12-19-26   Time" + kArrow + "14:30    Size" + kArrow + std::to_string(size) + "\r\n" +
           "         Print Date" + kArrow + "12-20-26   Time" + kArrow + "09:05   Start" + kArrow +
           (std::to_string(first) + "       ").substr(0, 7) + "   End" + kArrow + std::to_string(last) + "\r\n";
  }
};

const std::string kLine0 = "\r\n      0  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  |ABCDEFGHIJKLMNOP|";
const std::string kLine16 = "\r\n     16  51 52 53 54" + std::string(38, ' ') + " |QRST" + std::string(12, ' ') + "|";

TEST_F(PrintMenuTest, PrintFullFileWritesTheListingAndWaitsForAKey) {
  open("ABCDEFGHIJKLMNOPQRST");
  keys("P");
  after_listing(" ");
  EXPECT_EQ(print->print_menu(), 0);
  EXPECT_EQ(lpt1(), header(0, 20, 20) + kLine0 + kLine16 + "\x0C");
  // While "Printing Complete" waits, the box shows the last offset printed and the end.
  ASSERT_FALSE(waits.empty());
  const VideoMemory& done = waits.back();
  EXPECT_EQ(row(done, 25, 1, 32), "Printing Complete\x10Press\xFF" "any\xFF" "key\xB3");
  EXPECT_EQ(row(done, 21, 3, 24), " Print      20/20     ");
  EXPECT_FALSE(ui->messages.action_window.is_open());
  EXPECT_EQ(ui->messages.action_depth, 0);
  EXPECT_EQ(current->loaded_offset(), kNoPage);
}

TEST_F(PrintMenuTest, OutputToStepsThroughEveryOutputAndBackToLpt1) {
  open("x");
  keys("TTTTTTTT");
  keys("\x1B");
  EXPECT_EQ(print->print_menu(), 0);
  std::vector<std::string> shown;
  for (const VideoMemory& v : waits) {
    const std::string name = row(v, 6, 48 + 12, 48 + 28);
    if (shown.empty() || shown.back() != name) shown.push_back(name);
  }
  const std::vector<std::string> expected = {
      "             LPT1", "             LPT2", "             LPT3", "             COM1",
      "             COM2", "             COM3", "             COM4", "  C:\\BYTELORE.PRN",
      "             LPT1"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(settings.output_device, 0);
  EXPECT_EQ(settings.output_name, "LPT1");
}

TEST_F(PrintMenuTest, MenuShowsTheLastSeventeenCharactersAndTheSwitch) {
  open("x");
  settings.output_device = 7;
  settings.output_name = "C:\\TOOLS\\PRINTOUTS\\X.PRN";
  keys("C\x1B");
  EXPECT_EQ(print->print_menu(), 0);
  ASSERT_GE(waits.size(), 2u);
  EXPECT_EQ(row(waits.front(), 6, 60, 76), "S\\PRINTOUTS\\X.PRN");
  EXPECT_EQ(row(waits.front(), 6, 60, 76), settings.output_name.substr(settings.output_name.size() - 17));
  EXPECT_EQ(row(waits.front(), 7, 74, 76), "No ");
  EXPECT_EQ(row(waits.back(), 7, 74, 76), "Yes");
  EXPECT_NE(settings.print_control_chars, 0);
}

TEST_F(PrintMenuTest, ArrowsAndOtherLettersLeaveForTheMenuBar) {
  open("x");
  struct Case {
    KeyEvent key;
    int16_t result;
  } cases[] = {{extended_key(scan::Right), 0x4D00}, {extended_key(scan::Left), 0x4B00}, {plain_key('x'), 'x'}};
  for (const Case& c : cases) {
    tp->keyboard.push(c.key);
    EXPECT_EQ(print->print_menu(), c.result);
    EXPECT_FALSE(print->menu.is_open());
  }
  EXPECT_EQ(lpt1(), "");
}

TEST_F(PrintMenuTest, RangeDialogRoundsFirstDownAndListsTheLineHoldingLast) {
  std::string data;
  for (int i = 0; i < 200; ++i) data += static_cast<char>('0' + i % 10);
  open(data);
  keys("S");
  key(kCtrlEnd);
  keys("100\r");
  key(kCtrlEnd);
  keys("113\r");
  after_listing(" ");
  EXPECT_EQ(print->print_menu(), 0);
  const std::string out = lpt1();
  EXPECT_EQ(out.substr(0, header(96, 113, 200).size()), header(96, 113, 200));
  const std::string body = out.substr(header(96, 113, 200).size());
  EXPECT_EQ(body.substr(0, 11), "\r\n     96  ");
  EXPECT_NE(body.find("\r\n    112  "), std::string::npos);
  EXPECT_EQ(body.find("\r\n    128  "), std::string::npos);
  EXPECT_EQ(print->print_first, 96);
  EXPECT_EQ(print->print_last, 113);
  // The range is the whole file again when the Print function starts anew.
  keys("\x1B");
  print->print_menu();
  EXPECT_EQ(print->print_first, 0);
  EXPECT_EQ(print->print_last, 200);
}

TEST_F(PrintMenuTest, RangeFieldsTakeHexadecimalAndRefuseWhatIsNoNumber) {
  open(std::string(200, 'x'));
  int expected_beeps = 0;
  for (const TypedNumberCase& c : kTypedNumberCases) {
    SCOPED_TRACE(c.text);
    keys("S");
    key(kCtrlEnd);
    keys(std::string(c.text) + "\r");
    if (!c.value) {
      ++expected_beeps;
      keys("\x1B\x1B");  // the field, then the menu
      EXPECT_EQ(print->print_menu(), 0);
      EXPECT_EQ(print->print_first, 0);
    } else {
      key(kCtrlEnd);
      keys(std::string(c.text) + "\r");  // Last the same
      after_listing(" ");
      EXPECT_EQ(print->print_menu(), 0);
      EXPECT_EQ(print->print_first, *c.value / 16 * 16);
      EXPECT_EQ(print->print_last, *c.value);
    }
    EXPECT_EQ(tp->speaker.beeps, expected_beeps);
    EXPECT_EQ(tp->keyboard.pending(), 0u);
  }
}

TEST_F(PrintMenuTest, EscInARangeFieldReturnsToTheMenuWithoutPrinting) {
  open("ABCDEFGHIJKLMNOPQRST");
  keys("S\x1B");          // First cancelled
  keys("S\r\x1B");        // Last cancelled
  keys("\x1B");
  EXPECT_EQ(print->print_menu(), 0);
  EXPECT_EQ(lpt1(), "");
  EXPECT_FALSE(print->range_window.is_open());
}

// A range whose First was typed and whose Last was cancelled leaves nothing behind for
// Print full file: it lists the whole file.
TEST_F(PrintMenuTest, PrintFullFileAfterACancelledRangeListsTheWholeFile) {
  open("ABCDEFGHIJKLMNOPQRST");
  keys("S");
  key(kCtrlEnd);
  keys("16\r\x1B");  // First 16, Last cancelled
  keys("P");
  after_listing(" ");
  EXPECT_EQ(print->print_menu(), 0);
  EXPECT_EQ(lpt1(), header(0, 20, 20) + kLine0 + kLine16 + "\x0C");
}

struct ListingFileTest : PrintMenuTest {
  ListingFileTest() {
    settings.output_device = 7;
    settings.output_name = "C:\\BYTELORE.PRN";
  }
  std::string listing() const { return tp->dir->read("bytelore.prn"); }
};

TEST_F(ListingFileTest, NewFileThenEraseOrAppendOrEsc) {
  open("ABCDEFGHIJKLMNOPQRST");
  const std::string full = header(0, 20, 20) + kLine0 + kLine16 + "\x0C";
  keys("P");
  after_listing(" ");
  print->print_menu();
  EXPECT_EQ(listing(), full);

  keys("PA");  // Append keeps the earlier listing in front
  after_listing(" ");
  print->print_menu();
  EXPECT_EQ(listing(), full + full);
  EXPECT_TRUE(any_wait_shows(8, cp437("┤ Disk File Exists. ...? ├")));

  keys("PE");  // Erase starts afresh
  after_listing(" ");
  print->print_menu();
  EXPECT_EQ(listing(), full);

  const int waits_before = static_cast<int>(waits.size());
  keys("P\x1B");  // Esc: nothing printed, no progress box
  print->print_menu();
  EXPECT_EQ(listing(), full);
  for (size_t i = static_cast<size_t>(waits_before); i < waits.size(); ++i)
    EXPECT_EQ(row(waits[i], 20, 2, 12).find(cp437("ACTION")), std::string::npos);
}

// The listing file a link that someone else planted beside the program: Append does not
// write through it, Erase replaces the link by a file of its own; the file it led to
// keeps its bytes either way.
TEST_F(ListingFileTest, AListingFileLinkOfAnotherUserIsNotWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  open("ABCDEFGHIJKLMNOPQRST");
  const auto victim = tp->dir->write("victim.txt", "the user's own bytes");
  const std::filesystem::path link = tp->dir->path() / "bytelore.prn";
  std::filesystem::create_symlink(victim, link);
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  keys("PA ");
  print->print_menu();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " Cannot print to C:\\BYTELORE.PRN - access denied.~");
  EXPECT_EQ(tp->dir->read("victim.txt"), "the user's own bytes");

  keys("PE");
  after_listing(" ");
  print->print_menu();
  EXPECT_EQ(tp->dir->read("victim.txt"), "the user's own bytes");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(listing(), header(0, 20, 20) + kLine0 + kLine16 + "\x0C");
}

TEST_F(ListingFileTest, TheListingNeverGoesIntoTheFileBeingPrinted) {
  open("ABCDEFGHIJKLMNOPQRST");
  settings.output_name = "c:\\data.bin";
  keys("PE ");
  print->print_menu();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " The listing cannot go into c:\\data.bin, the file printed.~");
  EXPECT_EQ(tp->dir->read("DATA.BIN"), "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(PrintMenuTest, AnOutputThatCannotBeOpenedIsNamedAndNothingIsPrinted) {
  open("ABCDEFGHIJKLMNOPQRST");
  settings.output_device = 1;
  settings.output_name = "LPT2";
  keys("P ");
  EXPECT_EQ(print->print_menu(), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " Cannot print to LPT2 - no such file or device.~");
  EXPECT_EQ(ui->messages.action_depth, 0);
  for (const VideoMemory& v : waits) EXPECT_EQ(row(v, 25).find("Printing Complete"), std::string::npos);
}

const std::string kEscapeMessage =
    " ESCAPE pressed.~ Press ESCAPE again to cancel this operation.~ Press any other key to continue this operation.~";

// Two Esc: the check asks, the second confirms; the listing ends behind the line printed.
TEST_F(PrintMenuTest, TwoEscapesStopBehindTheCurrentLineAndTheFormFeedIsWritten) {
  open(std::string(5000, 'e'));
  keys("P\x1B\x1B");
  after_listing(" ");
  print->print_menu();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], kEscapeMessage);
  EXPECT_EQ(lpt1(), header(0, 5000, 5000) + "\r\n      0  " + "65 65 65 65 65 65 65 65  65 65 65 65 65 65 65 65  |" +
                        std::string(16, 'e') + "|\x0C");
  EXPECT_TRUE(any_wait_shows(25, "Printing Complete"));
  EXPECT_EQ(row(waits.back(), 21, 3, 24), " Print      15/5000   ");
}

TEST_F(PrintMenuTest, EscapeThenAnotherKeyGoesOn) {
  open(std::string(5000, 'e'));
  keys("P\x1Bx");
  after_listing(" ");
  print->print_menu();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], kEscapeMessage);
  const std::string out = lpt1();
  EXPECT_NE(out.find("\r\n   4992  65 65 65 65 65 65 65 65 "), std::string::npos);
  EXPECT_EQ(out.back(), '\x0C');
  EXPECT_EQ(row(waits.back(), 21, 3, 24), " Print    5000/5000   ");
}

// A hot key inside the Esc question shows a message of its own (Alt+R without a macro);
// after it the question is whole, and once answered it is gone: the count is drawn
// into the ACTION box, not over the question's text.
TEST_F(PrintMenuTest, AMessageInsideTheEscapeQuestionLeavesNoBoxForTheCount) {
  struct NoMacro final : HotKeyHandler {
    Messages* m = nullptr;
    void start_macro_replay() override { m->show_message(" No Keyboard Macro Defined. ~"); }
  } hot_keys;
  hot_keys.m = &ui->messages;
  ui->keys.set_hot_keys(&hot_keys);
  open(std::string(5000, 'e'));
  keys("P\x1B");
  key(scan::AltR);
  keys("\r\x1B");
  after_listing(" ");
  print->print_menu();
  ui->keys.set_hot_keys(nullptr);
  EXPECT_EQ(messages, (std::vector<std::string>{kEscapeMessage, " No Keyboard Macro Defined.~", kEscapeMessage}));
  EXPECT_TRUE(any_wait_shows(25, "Printing Complete"));
  const VideoMemory& done = waits.back();
  EXPECT_EQ(row(done, 21, 3, 24), " Print      15/5000   ");
  for (int y = 18; y <= 22; ++y) EXPECT_EQ(row(done, y).find("Press"), std::string::npos) << row(done, y);
}

TEST_F(PrintMenuTest, AFileShortenedDuringTheListingIsReportedNotComplete) {
  open(std::string(300000, 's'));
  escape.answer = [this](int call) {
    if (call == 1) std::filesystem::resize_file(tp->dir->path() / "DATA.BIN", 100000);
    return false;
  };
  keys("P ");
  print->print_menu();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " The file ended at offset 100000 during printing:~ the listing stops there.~");
  for (const VideoMemory& v : waits) EXPECT_EQ(row(v, 25).find("Printing Complete"), std::string::npos);
  EXPECT_EQ(lpt1().back(), '\x0C');
}

const std::string kPrinterPrompt = cp437(" PRINTER NOT READY. ║ [R]etry │ [A]bort │");
const std::string kDiskPrompt = cp437("    DISK NOT READY. ║ [R]etry │ [A]bort │");

// A port that takes nothing: the printer prompt, R tries again, A quits. When quitting
// leaves the program running (a test's quit does), the failure is still reported.
struct FullPortTest : PrintMenuTest {
  FullPortTest() : PrintMenuTest({{"BYTELORE_LPT1", "/dev/full"}}) {}
};

TEST_F(FullPortTest, PrinterPromptRetriesThenAbortQuits) {
  open("ABCDEFGHIJKLMNOPQRST");
  keys("PRA ");
  print->print_menu();
  EXPECT_EQ(prompts, (std::vector<std::string>{kPrinterPrompt, kPrinterPrompt}));
  EXPECT_EQ(quit.aborts, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " Printing to LPT1 failed - write fault.~");
  for (const VideoMemory& v : waits) EXPECT_EQ(row(v, 25).find("Printing Complete"), std::string::npos);
}

TEST_F(ListingFileTest, FullDiskPromptsAndARetryLosesNothing) {
  open("ABCDEFGHIJKLMNOPQRST");
  faulty->fail(FaultyDos::Op::write, 1, ENOSPC, 1);
  keys("PR");
  after_listing(" ");
  print->print_menu();
  EXPECT_EQ(prompts, std::vector<std::string>{kDiskPrompt});
  EXPECT_EQ(listing(), header(0, 20, 20) + kLine0 + kLine16 + "\x0C");
  EXPECT_TRUE(any_wait_shows(25, "Printing Complete"));
  EXPECT_EQ(quit.aborts, 0);
}

// The last bytes go out at the close: a failure there is a failed listing too.
TEST_F(ListingFileTest, AFailedWriteOutAtTheCloseIsNeverCalledComplete) {
  open("ABCDEFGHIJKLMNOPQRST");
  faulty->fail(FaultyDos::Op::close, 1, EIO, 1000);
  keys("P");
  after_listing("RA ");
  print->print_menu();
  EXPECT_EQ(prompts, (std::vector<std::string>{kDiskPrompt, kDiskPrompt}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " Printing to C:\\BYTELORE.PRN failed - write fault.~");
  for (const VideoMemory& v : waits) EXPECT_EQ(row(v, 25).find("Printing Complete"), std::string::npos);
}

TEST_F(PrintMenuTest, ProgressBoxGrowsForOffsetsOfMoreThanSevenDigits) {
  open("x");
  print->print_last = 123456789;
  after_listing(" ");
  print->print_listing();
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(row(waits.back(), 21, 3, 29), " Print        15/123456789\xB3");
  EXPECT_EQ(lpt1().size(), header(0, 123456789, 1).size() + 79 + 1);
}

TEST_F(PrintMenuTest, PrinterCodesDialogBesideTheChosenSetupItem) {
  WindowDesc setup_menu = window_at({.style = 13, .x = 3, .y = 3, .rows = 8});
  setup_menu.width = 20;
  setup_menu.current = 4;
  settings.print_start_codes = "OLD";
  settings.print_end_codes = "END";
  key(kCtrlEnd);
  keys("(s3B\r");
  key(kCtrlEnd);
  keys("\x1B");  // Esc leaves the end codes as they were
  EXPECT_EQ(print->edit_printer_codes(setup_menu), 1);
  EXPECT_EQ(settings.print_start_codes, "(s3B");
  EXPECT_EQ(settings.print_end_codes, "END");
  ASSERT_FALSE(waits.empty());
  const VideoMemory& first = waits.front();
  // x = 3 + 20 + 1, y = 3 + 4 - 1
  EXPECT_NE(row(first, 6, 24).find(cp437("╡ Printer Transparent Data Control Codes ╞")), std::string::npos);
  EXPECT_EQ(row(first, 7, 25, 30), " Start");
  EXPECT_EQ(row(first, 8, 32, 34), "END");
  EXPECT_FALSE(print->codes_window.is_open());
  EXPECT_TRUE(ui->windows.row_major_items);
}

// From the main menu bar: the arrows leave the pull-down for the neighbouring function.
TEST(PrintFunction, ArrowsMoveToTheNeighbouringFunction) {
  struct Case {
    int scan;
    int16_t function;  // the function run last
    bool exit_menu;    // the eXit pull-down waits
  } cases[] = {{scan::Right, 5, true}, {scan::Left, 3, false}};
  for (const Case& c : cases) {
    Scenario s;
    s.tp->dir->write("data.bin", "hello");
    s.keys("P");
    s.key(c.scan);
    ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
    EXPECT_EQ(s.program->main_menu().menu_choice, c.function) << c.scan;
    EXPECT_EQ(s.row(4, 57, 75) == " Return to DOS     ", c.exit_menu) << s.screen();
    EXPECT_FALSE(s.program->print_menu().menu.is_open());
  }
}

// setUp's edit Print opens the codes dialog beside the menu's chosen item.
TEST(PrintFunction, EditPrintInSetUpOpensThePrinterCodesDialog) {
  Scenario s;
  s.keys("UP");
  s.key(kCtrlEnd);
  s.keys("(s3B\r\r");
  ASSERT_FALSE(s.run({"/G0"}));
  EXPECT_EQ(s.program->settings().print_start_codes, "(s3B");
  EXPECT_EQ(s.program->settings().print_end_codes, "");
  EXPECT_FALSE(s.program->print_menu().codes_window.is_open());
  EXPECT_EQ(s.program->print_menu().codes_window.y,
            s.program->setup_menu().window.y + SetupMenu::kEditPrint - 1);
}

// In the program, A at the printer prompt leaves the program from inside the listing.
TEST(PrintFunction, AbortAtThePrinterPromptQuitsTheProgram) {
  Scenario s(std::vector<std::pair<std::string, std::string>>{{"BYTELORE_LPT1", "/dev/full"}});
  s.tp->dir->write("data.bin", "hello");
  s.keys("PPRA");
  ASSERT_TRUE(s.run({"/G0", "/Fdata.bin"})) << s.screen();
  EXPECT_EQ(s.status, 0);
  EXPECT_TRUE(s.program->quit_requested());
  EXPECT_FALSE(s.program->current_file().is_open()) << "program_quit closed the file";
}

}  // namespace
}  // namespace bl::test
