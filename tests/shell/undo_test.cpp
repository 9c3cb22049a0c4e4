// Alt+Backspace and the journal through the whole program.
#include <gtest/gtest.h>

#include "document/change_target.h"
#include "document/journal.h"
#include "platform/key_event.h"
#include "shell_scenario.h"

namespace bl::test {
namespace {

std::string numbered(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 26);
  return s;
}

// Edit menu, edit File, Ins at the first byte, the length field's "1" accepted.
void insert_one_byte(Scenario& s) {
  s.keys("EF");
  s.key(scan::Ins);
  s.keys("\r");
}

TEST(Undo, AltBackspaceInEditModeTakesBackTheInsertAndSaysWhat) {
  Scenario s;
  const std::string data = numbered(1000);
  s.tp->dir->write("data.bin", data);
  insert_one_byte(s);
  s.key(scan::AltBackspace);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
  EXPECT_NE(s.screen().find(" Undone: Insert Block of 1 byte at 0. "), std::string::npos) << s.screen();
  EXPECT_EQ(s.tp->dir->read("data.bin"), data);
}

TEST(Undo, WithNothingWrittenItSaysSo) {
  Scenario s;
  s.tp->dir->write("data.bin", "abc");
  s.key(scan::AltBackspace);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
  EXPECT_NE(s.screen().find(" Nothing to undo. "), std::string::npos) << s.screen();
}

TEST(Undo, UnwrittenChangesOfThePageGoFirst) {
  Scenario s;
  const std::string data = numbered(1000);
  s.tp->dir->write("data.bin", data);
  insert_one_byte(s);
  s.keys("Z");  // character entry: a changed byte on the page, not written
  s.key(scan::AltBackspace);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
  EXPECT_NE(s.screen().find(" Undone: the changes on the page, not written yet. "), std::string::npos) << s.screen();
  EXPECT_EQ(s.tp->dir->read("data.bin"), std::string(1, '\0') + data) << "the insert stays";
  EXPECT_FALSE(s.program->current_file().page_modified());
}

TEST(Undo, WorksAfterARestart) {
  Scenario s;
  const std::string data = numbered(700);
  s.tp->dir->write("data.bin", data);
  insert_one_byte(s);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
  ASSERT_EQ(s.tp->dir->read("data.bin").size(), data.size() + 1);
  s.program.reset();  // the program ends: its file and journal are closed
  s.keys(" ");        // the help file's message
  s.key(scan::AltBackspace);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
  EXPECT_NE(s.screen().find(" Undone: Insert Block of 1 byte at 0. "), std::string::npos) << s.screen();
  EXPECT_EQ(s.tp->dir->read("data.bin"), data);
}

// An undo limit of 0 MiB: every change with undo data asks first; N changes nothing, Y
// makes the change without undo.
TEST(Undo, ChangeBeyondTheLimitAsksAndNChangesNothing) {
  for (const char answer : {'N', 'Y'}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    Scenario s(std::vector<std::pair<std::string, std::string>>{{"BYTELORE_UNDO_LIMIT", "0"}});
    const std::string data = numbered(1000);
    s.tp->dir->write("data.bin", data);
    bool asked = false;
    s.tp->keyboard.on_poll = [&] {
      if (s.program && s.screen().find(" This change cannot be undone. ") != std::string::npos &&
          s.screen().find(" Go on? [Y/N] ") != std::string::npos)
        asked = true;
    };
    insert_one_byte(s);
    s.keys(std::string(1, answer));
    s.key(scan::AltBackspace);
    ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
    EXPECT_TRUE(asked);
    EXPECT_EQ(s.tp->dir->read("data.bin"), answer == 'N' ? data : std::string(1, '\0') + data);
    EXPECT_NE(s.screen().find(" Nothing to undo. "), std::string::npos) << s.screen();
  }
}

TEST(Undo, RefusedAfterAnotherProgramChangedTheFile) {
  Scenario s;
  const std::string data = numbered(700);
  s.tp->dir->write("data.bin", data);
  insert_one_byte(s);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
  s.program.reset();
  const std::string theirs = std::string(1, '\0') + data + "more";
  s.tp->dir->write("data.bin", theirs);  // another program appends
  s.keys(" ");
  s.key(scan::AltBackspace);
  ASSERT_FALSE(s.run({"/G0", "/Fdata.bin"}));
  EXPECT_NE(s.screen().find(" The file was changed by another program since: "), std::string::npos) << s.screen();
  EXPECT_EQ(s.tp->dir->read("data.bin"), theirs);
}

// A change cut short (the process gone between two of its writes) is repaired by the next
// start before anything else, with a message naming the file; a file changed since by
// another program keeps its journal aside instead.
TEST(Undo, AnInterruptedChangeIsRepairedAtStartWithAMessage) {
  for (const bool changed_since : {false, true}) {
    SCOPED_TRACE(changed_since ? "file changed since" : "file as left");
    Scenario s;
    const std::string data = numbered(5000);
    s.tp->dir->write("data.bin", data);
    {
      Dos& dos = s.tp->dos();
      const DosResult<int16_t> h = dos.open("C:\\DATA.BIN", OpenMode::read_write);
      ASSERT_TRUE(h.ok());
      DosChangeTarget target(dos, h.value);
      JournalLimits limits;
      limits.batch_bytes = 1000;  // the first bytes reach the file before the change ends
      Journal journal(*s.tp->state_files, target, journal_id(*target.identity()), "C:\\DATA.BIN", limits);
      RepairReport report;
      ASSERT_TRUE(journal.attach(report));
      ASSERT_EQ(journal.begin_overwrite("Search and Replace"), ChangeOutcome::done);
      const std::string x(3000, 'x');
      ASSERT_TRUE(journal.overwrite(0, reinterpret_cast<const uint8_t*>(x.data()), 3000));
      ASSERT_TRUE(target.commit());
      (void)dos.close(h.value);
    }  // gone without its end
    const std::string left = s.tp->dir->read("data.bin");
    ASSERT_NE(left, data);
    if (changed_since) s.tp->dir->write("data.bin", left + "!");
    std::string screen;  // the screen at the first key wait: the repair's message
    s.tp->keyboard.on_poll = [&] {
      if (s.program && screen.empty()) screen = s.screen();
    };
    ASSERT_FALSE(s.run({"/G0"}));
    EXPECT_NE(screen.find("C:\\DATA.BIN"), std::string::npos) << screen;
    if (changed_since) {
      EXPECT_NE(screen.find("the file has changed since"), std::string::npos) << screen;
      EXPECT_NE(screen.find("kept aside"), std::string::npos) << screen;
      EXPECT_EQ(s.tp->dir->read("data.bin"), left + "!");
      EXPECT_FALSE(s.tp->state_files->list("kept-").empty());
    } else {
      EXPECT_NE(screen.find("\"Search and Replace\" was interrupted."), std::string::npos) << screen;
      EXPECT_NE(screen.find("The file is restored to its state before it."), std::string::npos) << screen;
      EXPECT_EQ(s.tp->dir->read("data.bin"), data);
    }
  }
}

}  // namespace
}  // namespace bl::test
