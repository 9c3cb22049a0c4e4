/*
 * Checks the case change at two levels: change_case() on a buffer in memory, then GlobalModify
 * over a whole file. The large file tests compare the result with model(), which walks the text
 * byte by byte and knows nothing of blocks, so a difference points to state lost at a seam.
 * text_of() supplies their input. change_file() leaves its output to be written at a key wait, so
 * a test that calls it directly and then reads contents() runs at_key_wait() first. The last tests
 * make reads and writes fail through faulty.
 */
#include "viewer/global_modify.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include "viewer_fixture.h"

namespace bl::test {
namespace {

// Works on its own copy of the text, which change_case() alters in place. word_start begins true
// on each call, so the first letter counts as the start of a word.
std::string changed(CaseChange mode, std::string text, int* changes = nullptr) {
  bool word_start = true;
  const int n = change_case(mode, reinterpret_cast<uint8_t*>(text.data()), static_cast<int>(text.size()), word_start);
  if (changes != nullptr) *changes = n;
  return text;
}

// A word start stays pending until a letter uses it up: the digits in "123abc" leave it set, so
// the a becomes A. The dot, the apostrophe and the tab do not set it again, while CR, space, *, -
// and / do.
TEST(ChangeCase, ProperCaseStartsEachWordUpperAndLowersTheRest) {
  const struct {
    std::string before, after;
  } cases[] = {
      {"hello world", "Hello World"},
      {"ONE TWO", "One Two"},
      {"mIxEd", "Mixed"},
      {"hello-world x/y a*b", "Hello-World X/Y A*B"},
      {"hello.world", "Hello.world"},
      {"123abc", "123Abc"},
      {"o'neil", "O'neil"},
      {"ab\r\ncd", "Ab\r\nCd"},
      {"ab\tcd", "Ab\tcd"},
      {"\xE4lpha z", "\xE4Lpha Z"},  // bytes above 7Fh are no letters and start nothing
  };
  for (const auto& c : cases) EXPECT_EQ(changed(CaseChange::proper, c.before), c.after) << c.before;
}

TEST(ChangeCase, LowerAndUpperTouchOnlyTheAsciiLettersAndCountThem) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  int changes = 0;
  const std::string upper = changed(CaseChange::upper, all, &changes);
  EXPECT_EQ(changes, 26);
  for (int b = 0; b < 256; ++b) {
    const int expect = b >= 'a' && b <= 'z' ? b - 32 : b;
    EXPECT_EQ(static_cast<uint8_t>(upper[static_cast<size_t>(b)]), expect) << "byte " << b;
  }
  const std::string lower = changed(CaseChange::lower, all, &changes);
  EXPECT_EQ(changes, 26);
  for (int b = 0; b < 256; ++b) {
    const int expect = b >= 'A' && b <= 'Z' ? b + 32 : b;
    EXPECT_EQ(static_cast<uint8_t>(lower[static_cast<size_t>(b)]), expect) << "byte " << b;
  }
  EXPECT_EQ(changed(CaseChange::lower, "Hello", &changes), "hello");
  EXPECT_EQ(changes, 1);
}

// The whole-file walk as the rule reads, one byte after the other over the whole file:
// an independent model of what the 320-byte blocks must give.
std::string model(CaseChange mode, const std::string& in, int64_t& changes) {
  // Only changed bytes count. In proper case a capital at a word start stays as it is and adds
  // nothing, yet still ends the pending start, so "ONE" gives "One" with 2 changes.
  std::string out = in;
  bool word_start = true;
  changes = 0;
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    unsigned char c = b;
    if (mode == CaseChange::lower && b >= 'A' && b <= 'Z') c = b + 32;
    if (mode == CaseChange::upper && b >= 'a' && b <= 'z') c = b - 32;
    if (mode == CaseChange::proper) {
      const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
      if (word_start) {
        if (letter) {
          c = b >= 'a' ? b - 32 : b;
          word_start = false;
        }
      } else if (b >= 'A' && b <= 'Z') {
        c = b + 32;
      } else if (b == '\r' || b == ' ' || b == '*' || b == '-' || b == '/') {
        word_start = true;
      }
    }
    if (c != b) ++changes;
    ch = static_cast<char>(c);
  }
  return out;
}

// Long words and rare separators, so that words run across every kind of seam.
std::string text_of(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string alphabet = "abcdeXYZ \r\n-*/.1\xC8";
  std::string s;
  // Three draws in four take one of the first 8 characters, all letters; the fourth takes any of
  // the 17. A separator that starts a word therefore comes up about once in 14 bytes.
  for (size_t i = 0; i < n; ++i) s += alphabet[rng() % (rng() % 4 == 0 ? alphabet.size() : 8)];
  return s;
}

struct GlobalModifyTest : ViewerTest {
  GlobalModify modify{ui, file};
};

TEST_F(GlobalModifyTest, TheFileEqualsTheByteWiseModelAcrossBlockAndPieceSeams) {
  // Sizes lie one below, on and one above a multiple of 320, so the last block is nearly full,
  // empty or one byte long. Those around 7 * 320 do the same for a piece of 7 blocks, and 23 * 320
  // + 17 needs several such pieces.
  const int64_t sizes[] = {1, 319, 320, 321, 640, 641, 7 * 320 - 1, 7 * 320, 7 * 320 + 1, 23 * 320 + 17};
  const int32_t pieces[] = {1, 2, 7, GlobalModify::kPieceBlocks};
  unsigned seed = 1;
  for (const CaseChange mode : {CaseChange::lower, CaseChange::upper, CaseChange::proper}) {
    for (const int64_t size : sizes) {
      for (const int32_t piece : pieces) {
        SCOPED_TRACE("mode " + std::to_string(static_cast<int>(mode)) + ", size " + std::to_string(size) +
                     ", piece of " + std::to_string(piece) + " blocks");
        const std::string before = text_of(static_cast<size_t>(size), seed++);
        open(before);
        modify.piece_blocks = piece;
        const CaseChangeResult r = modify.change_file(mode);
        ui.platform.dos.at_key_wait();  // the cache is written out at the next key wait
        int64_t expected_changes = 0;
        const std::string expected = model(mode, before, expected_changes);
        EXPECT_EQ(r.error, DosError::none);
        EXPECT_EQ(r.changes, expected_changes);
        EXPECT_EQ(contents(), expected);
        // No page may stay loaded after the run, since its bytes could date from before the
        // change.
        EXPECT_EQ(file.loaded_offset(), kNoPage);
      }
    }
  }
}

TEST_F(GlobalModifyTest, AWordAcrossA320ByteSeamIsOneWord) {
  // The block edge at 320 splits the word into "ab" and "cd". If word_start were set afresh for
  // each block, the result would be "AbCd"; with one block to a piece, the same edge tests the
  // seam between pieces too.
  std::string text(318, ' ');
  text += "abcd efgh";  // "abcd" runs from 318 to 321
  open(text);
  modify.piece_blocks = 1;
  ASSERT_EQ(modify.change_file(CaseChange::proper).error, DosError::none);
  ui.platform.dos.at_key_wait();
  EXPECT_EQ(contents().substr(318), "Abcd Efgh");
}

TEST_F(GlobalModifyTest, TheMessageCountsTheChanges) {
  const struct {
    std::string contents;
    CaseChange mode;
    const char* message;
  } cases[] = {
      {"Hello", CaseChange::lower, " Global Modify Done - 1 changes~"},
      {"hello", CaseChange::lower, " Global Modify Done - 0 changes~"},
      {"", CaseChange::upper, " Global Modify Done - 0 changes~"},
      {"ab 12 \xE1", CaseChange::upper, " Global Modify Done - 2 changes~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    messages.clear();
    open(c.contents);
    // The space is queued beforehand to answer the message that global_modify() shows at its end.
    type(" ");
    modify.global_modify(c.mode);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
  }
}

// Reading: 320-byte blocks at 0, 320 and 640 for a 640-byte file, the last one empty.
TEST_F(GlobalModifyTest, A640ByteFileIsReadInThreeBlocksTheLastOneEmpty) {
  open(std::string(640, 'a'));
  modify.piece_blocks = 1;
  // The fault is armed one read beyond the expected three, so it must still be unused after the
  // run.
  faulty.fail(FaultyDos::Op::read, 4, EACCES);
  EXPECT_EQ(modify.change_file(CaseChange::upper).error, DosError::none);
  EXPECT_EQ(faulty.failures(), 0) << "no fourth read";
  faulty.fail(FaultyDos::Op::read, 3, EACCES);
  // Opened again so that the second run also starts from small letters.
  open(std::string(640, 'a'));
  EXPECT_EQ(modify.change_file(CaseChange::upper).error, DosError::access_denied);
  EXPECT_EQ(faulty.failures(), 1) << "a third read";
}

// Answers every error with a retry and counts the calls; one call means that the second attempt
// went through.
struct RetryingHandler final : CriticalErrorHandler {
  bool retry_after_error(bool) override {
    ++calls;
    return true;
  }
  int calls = 0;
};

TEST_F(GlobalModifyTest, AFailedWriteRetriedGivesTheSameFileAsWithoutTheFault) {
  const std::string before = text_of(10 * 320 + 17, 7);
  int64_t changes = 0;
  const std::string expected = model(CaseChange::proper, before, changes);
  RetryingHandler handler;
  faulty.set_critical_error_handler(&handler);
  open(before);
  // The 3217 bytes make 11 blocks, handled as pieces of 3, 3, 3 and 2. The fault hits the first
  // write, and the count in the message shows whether the retry lost or repeated changes.
  modify.piece_blocks = 3;
  faulty.fail(FaultyDos::Op::write, 1, EIO);
  type(" ");
  modify.global_modify(CaseChange::proper);
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(contents(), expected);
  EXPECT_EQ(messages, std::vector<std::string>{" Global Modify Done - " + std::to_string(changes) + " changes~"});
  // The handler is local to this test while faulty belongs to the fixture and outlives it, so the
  // pointer must be cleared before the body ends.
  faulty.set_critical_error_handler(nullptr);
}

// A run whose write fails is taken back whole from the journal, and the message says so.
TEST_F(GlobalModifyTest, AWriteThatFailsTakesTheWholeRunBackAndSaysSo) {
  const std::string before = text_of(10 * 320 + 17, 9);
  open(before);
  modify.piece_blocks = 2;
  faulty.fail(FaultyDos::Op::write, 1, EACCES);
  type(" ");
  modify.global_modify(CaseChange::upper);
  EXPECT_EQ(contents(), before);
  ASSERT_EQ(messages.size(), 1u);
  // The refusal's own words (EACCES reads as a file that may not be written).
  EXPECT_EQ(messages[0], " File is read-only.~");
}

}  // namespace
}  // namespace bl::test
