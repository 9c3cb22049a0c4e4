// Failed reads, writes and size changes during the block moves and the write-back of a
// page: the hard-error prompt and its Retry, plain errors reported, nothing half done.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "input/hard_error.h"
#include "viewer/edit_fixture.h"

namespace bl::test {
namespace {

struct NoQuit final : ProgramQuit {
  int aborts = 0;
  void program_quit() override {}
  void abort_program() override { ++aborts; }
};

struct EditFaultTest : EditTest {
  NoQuit quit;
  HardError handler{ui.hard_error_parts(), quit};

  EditFaultTest() { faulty.set_critical_error_handler(&handler); }

  std::string random_data(size_t n) {
    std::mt19937 rng(11);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  }
  // Ins or Del at the file offset `at` with the length typed, the answer to a
  // hard-error prompt (if any) and F10.
  void block_at(int64_t at, int16_t key, const std::string& length, const std::string& answers = "") {
    file.set_page_offset(at);
    press(key);
    press(scan::CtrlEnd);
    type(length + "\r");
    type(answers);
    edit();
  }
};

TEST_F(EditFaultTest, RetryCompletesABlockMoveWithTheSameBytes) {
  struct Case {
    int16_t key;
    FaultyDos::Op op;
    int nth;
  } cases[] = {
      {scan::Ins, FaultyDos::Op::write, 1},  // the tail's piece
      {scan::Ins, FaultyDos::Op::read, 2},   // the tail read for the move (the first: for the journal)
      {scan::Ins, FaultyDos::Op::write, 2},  // the zeros of the gap
      {scan::Del, FaultyDos::Op::write, 1},
      {scan::Del, FaultyDos::Op::read, 2},
      {scan::Del, FaultyDos::Op::set_size, 1},
  };
  const std::string data = random_data(700001);
  for (const Case& c : cases) {
    open(data);
    faulty.fail(c.op, c.nth, EIO);
    const int failures = faulty.failures(), beeps_before = beeps();
    block_at(12345, c.key, "300000", "R");
    std::string model = data;
    if (c.key == scan::Ins)
      model.insert(12345, 300000, '\0');
    else
      model.erase(12345, 300000);
    const std::string what = std::string(c.key == scan::Ins ? "insert" : "delete") + ", fault on call " +
                             std::to_string(c.nth) + " of op " + std::to_string(static_cast<int>(c.op));
    EXPECT_EQ(faulty.failures() - failures, 1) << what;
    EXPECT_EQ(beeps() - beeps_before, 2) << what << ": the prompt beeps twice";
    EXPECT_EQ(file.file_size(), static_cast<int64_t>(model.size())) << what;
    EXPECT_TRUE(contents() == model) << what;
    EXPECT_TRUE(messages.empty()) << what << ": " << (messages.empty() ? "" : messages[0]);
    messages.clear();
  }
}

TEST_F(EditFaultTest, AnInsertionThatCannotGrowTheFileMovesNothingAndSaysSo) {
  const std::string data = random_data(5000);
  open(data);
  faulty.fail(FaultyDos::Op::set_size, 1, EFBIG);
  block_at(100, scan::Ins, "10", " ");
  EXPECT_EQ(contents(), data);
  EXPECT_EQ(file.file_size(), 5000);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " The file cannot grow - nothing was inserted.~");
}

// A plain failure in the middle of a move is settled at once from the journal: the move
// is completed when the writes go through again.
TEST_F(EditFaultTest, APlainFailureInTheMiddleOfAMoveIsCompletedFromTheJournal) {
  const std::string data = random_data(700001);
  open(data);
  faulty.fail(FaultyDos::Op::write, 1, EACCES);
  block_at(0, scan::Del, "5", "");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(contents(), data.substr(5));
  EXPECT_EQ(file.file_size(), static_cast<int64_t>(data.size() - 5));
}

// When the writes keep failing the move cannot be settled: it is reported, and the size
// shown is the one the file has, not the one the move would have given.
TEST_F(EditFaultTest, AMoveThatCannotBeSettledIsReported) {
  open(random_data(700001));
  faulty.fail(FaultyDos::Op::write, 1, EACCES, 1000);
  block_at(0, scan::Del, "5", " ");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " Disk error - the block move is not complete.~");
  EXPECT_EQ(file.file_size(), static_cast<int64_t>(contents().size()));
}

// Behind offset 12345 of 700001 bytes, an insertion of 300000 moves the tail in one piece
// (write 1) and then writes the gap's zeros (write 2). A write that keeps failing leaves a
// move that cannot be settled: it is reported.
TEST_F(EditFaultTest, APlainFailureOfAPieceWriteDuringAnInsertionIsReported) {
  struct Case {
    const char* what;
    int nth;
  } cases[] = {{"the piece of the move", 1}, {"the zeros of the gap", 2}};
  const std::string data = random_data(700001);
  for (const Case& c : cases) {
    open(data);
    messages.clear();
    const int failures = faulty.failures();
    faulty.fail(FaultyDos::Op::write, c.nth, EACCES, 1000);
    block_at(12345, scan::Ins, "300000", " ");
    faulty.clear();
    EXPECT_GE(faulty.failures() - failures, 1) << c.what;
    ASSERT_EQ(messages.size(), 1u) << c.what;
    EXPECT_EQ(messages[0], " Disk error - the block move is not complete.~") << c.what;
    EXPECT_EQ(file.file_size(), static_cast<int64_t>(contents().size())) << c.what;
  }
}

TEST_F(EditFaultTest, ADiskErrorInTheWriteBackIsRetriedAtThePrompt) {
  const std::string data = random_data(1000);
  std::string changed = data;
  changed[320] = 'Z';
  open(data);
  settings.hex_entry = 0;
  file.set_page_offset(320);
  type("Z");
  faulty.fail(FaultyDos::Op::write, 1, EIO);
  edit("WR");
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(contents(), changed);
  EXPECT_TRUE(messages.empty());
}

// An error no retry mends is named, nothing of the page is lost: it stays, changed, and
// a second "Write it" writes it.
TEST_F(EditFaultTest, AnyOtherWriteBackErrorIsNamedAndThePageStaysChanged) {
  const struct {
    int errno_value;
    const char* message;
  } cases[] = {
      {EFBIG, " The page could not be written: File too large.~"},
      {ESTALE, " The page could not be written: Stale file handle.~"},
      {EPERM, " The page could not be written: Operation not permitted.~"},
  };
  const std::string data = random_data(1000);
  std::string changed = data;
  changed[320] = 'Z';
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    messages.clear();
    open(data);
    settings.hex_entry = 0;
    file.set_page_offset(320);
    type("Z");
    faulty.fail(FaultyDos::Op::write, 1, c.errno_value);
    press(scan::PgDn);
    type("W ");  // "Write it" fails; the message takes a key
    edit("W");   // F10 asks again, and now it is written
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_EQ(file.page_offset(), 320) << "the changed page stays";
    EXPECT_EQ(contents(), changed);
  }
}

// The close of the handle the page was written through is where a network file system
// or a quota reports a lost write: its failure is named, and the page stays changed.
TEST_F(EditFaultTest, AFailedCloseAfterTheWriteBackIsReported) {
  const std::string data = random_data(1000);
  std::string changed = data;
  changed[0] = 'Z';
  open(data);
  settings.hex_entry = 0;
  type("Z");  // opens the file for writing: the handle for reading is closed (1st close)
  faulty.fail(FaultyDos::Op::close, 2, ESTALE);  // the written handle's close
  press(scan::F10);
  type("W ");  // "Write it"; the message takes a key
  edit("W");   // asked again at F10: written and closed
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], " The page could not be written: Stale file handle.~");
  EXPECT_EQ(faulty.failures(), 1);
  EXPECT_EQ(contents(), changed);
}

}  // namespace
}  // namespace bl::test
