#include "document/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>
#include <tuple>

#include "journal/sim_disk.h"

namespace bl {
namespace {

using sim::PowerCut;
using Bytes = std::vector<uint8_t>;

Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

Bytes text_bytes(size_t n) {
  const std::string words = "The quick Brown fox jumps over the lazy DOG. ";
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(words[i % words.size()]);
  return b;
}

Bytes inserted(Bytes b, int64_t at, int64_t n) {
  b.insert(b.begin() + at, static_cast<size_t>(n), 0);
  return b;
}

Bytes removed(Bytes b, int64_t at, int64_t n) {
  b.erase(b.begin() + at, b.begin() + at + n);
  return b;
}

// A disk with the user's file on it, durable, and the journal's folder.
struct World {
  sim::SimDisk disk;
  sim::SimStateFiles store{disk};
  sim::SimTarget target{disk};
  JournalLimits limits;
  int asked = 0;
  bool answer = true;

  explicit World(const Bytes& content) {
    limits.epoch_bytes = 1000;
    limits.batch_bytes = 700;
    limits.segment_bytes = 8192;
    sim::SimFile& f = disk.files["user.bin"];
    f.durable = f.live = content;
    f.durable_mtime = f.live_mtime = 5'000'000'000;
  }
  std::unique_ptr<Journal> journal(RepairReport* report = nullptr) {
    auto j = std::make_unique<Journal>(store, target, "1-7", "C:\\USER.BIN", limits);
    RepairReport r;
    EXPECT_TRUE(j->attach(r));
    if (report != nullptr) *report = r;
    j->set_confirm([this] {
      ++asked;
      return answer;
    });
    return j;
  }
  const Bytes& bytes() { return target.file().live; }
  int64_t mtime() { return target.file().live_mtime; }
};

// One change of each kind, as the program makes it, with the bytes it should leave.
struct ChangeCase {
  const char* name;
  std::function<ChangeOutcome(Journal&)> run;
  std::function<Bytes(const Bytes&)> expect;
};

// Overwrites in several batches, overlapping ones among them.
ChangeOutcome overwrite_some(Journal& j) {
  if (j.begin_overwrite("Write it") != ChangeOutcome::done) return ChangeOutcome::failed;
  const Bytes a(900, 'a'), b(300, 'b');
  if (!j.overwrite(100, a.data(), 900) || !j.overwrite(500, b.data(), 300) || !j.overwrite(3000, a.data(), 900))
    return ChangeOutcome::failed;
  return j.end_overwrite();
}
Bytes overwritten(Bytes x) {
  std::fill(x.begin() + 100, x.begin() + 1000, 'a');
  std::fill(x.begin() + 500, x.begin() + 800, 'b');
  std::fill(x.begin() + 3000, x.begin() + 3900, 'a');
  return x;
}

// Upper case through 320-byte blocks, read back through the journal as the walk does.
ChangeOutcome upper_case(Journal& j) {
  if (j.begin_overwrite("Upper case the file") != ChangeOutcome::done) return ChangeOutcome::failed;
  uint8_t block[320];
  for (int64_t at = 0;; at += 320) {
    const int32_t n = j.read(at, block, 320);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i)
      if (block[i] >= 'a' && block[i] <= 'z') block[i] -= 32;
    if (!j.overwrite(at, block, n)) return ChangeOutcome::failed;
  }
  return j.end_overwrite();
}
// The same in pieces of three blocks, each going to the file as it comes (half a batch
// or more, nothing held back), with a block's worth of reading ahead through the journal.
ChangeOutcome upper_case_in_large_pieces(Journal& j) {
  if (j.begin_overwrite("Upper case the file") != ChangeOutcome::done) return ChangeOutcome::failed;
  uint8_t piece[960];
  for (int64_t at = 0;; at += 960) {
    const int32_t n = j.read(at, piece, 960);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i)
      if (piece[i] >= 'a' && piece[i] <= 'z') piece[i] -= 32;
    if (!j.overwrite(at, piece, n)) return ChangeOutcome::failed;
  }
  return j.end_overwrite();
}
Bytes upper(Bytes x) {
  for (auto& c : x)
    if (c >= 'a' && c <= 'z') c -= 32;
  return x;
}

// A replace as the walk makes it: large overlapping writes of which only scattered bytes
// differ, and on every seam a byte that both writes around it change (in one batch or in
// two).
constexpr int64_t kSparseBlock = 300, kSparseStride = 297;  // three writes to a batch
void put_sparse_marks(uint8_t* bytes, int64_t at, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (const int64_t p = at + i; p >= 40 && (p - 40) % 97 < 3) bytes[i] = static_cast<uint8_t>("#$%"[(p - 40) % 97]);
}
ChangeOutcome sparse_replace(Journal& j) {
  if (j.begin_overwrite("Search and Replace") != ChangeOutcome::done) return ChangeOutcome::failed;
  Bytes block(kSparseBlock);
  for (int64_t at = 0;; at += kSparseStride) {
    const int32_t n = j.read(at, block.data(), kSparseBlock);
    if (n <= 0) break;
    put_sparse_marks(block.data(), at, n);
    if (at > 0 && n > 1) block[1] = 'B';         // over the 'A' the write before put there
    if (n > kSparseStride + 1) block[kSparseStride + 1] = 'A';
    if (!j.overwrite(at, block.data(), n)) return ChangeOutcome::failed;
    if (n < kSparseBlock) break;
  }
  return j.end_overwrite();
}
Bytes sparse_replaced(Bytes x) {
  const auto size = static_cast<int64_t>(x.size());
  put_sparse_marks(x.data(), 0, size);
  for (int64_t seam = kSparseStride; seam + 1 < size; seam += kSparseStride) x[static_cast<size_t>(seam + 1)] = 'B';
  return x;
}

const std::vector<ChangeCase>& change_cases() {
  static const std::vector<ChangeCase> cases = {
      {"overwrite", overwrite_some, overwritten},
      {"upper case", upper_case, upper},
      {"upper case in large pieces", upper_case_in_large_pieces, upper},
      {"sparse replace", sparse_replace, sparse_replaced},
      {"insert 3 at 100", [](Journal& j) { return j.insert(100, 3, "Insert Block of 3 bytes at 100"); },
       [](const Bytes& x) { return inserted(x, 100, 3); }},
      {"insert 2500 at 1", [](Journal& j) { return j.insert(1, 2500, "Insert Block"); },
       [](const Bytes& x) { return inserted(x, 1, 2500); }},
      {"delete 5 at 0", [](Journal& j) { return j.remove(0, 5, "Delete Block of 5 bytes at 0"); },
       [](const Bytes& x) { return removed(x, 0, 5); }},
      {"delete 2100 at 700", [](Journal& j) { return j.remove(700, 2100, "Delete Block"); },
       [](const Bytes& x) { return removed(x, 700, 2100); }},
      {"delete to the end", [](Journal& j) { return j.remove(4000, 1000, "Delete Block"); },
       [](const Bytes& x) { return removed(x, 4000, 1000); }},
      {"size grow", [](Journal& j) { return j.resize(7000, "Size"); },
       [](Bytes x) {
         x.resize(7000, 0);
         return x;
       }},
      {"size shrink", [](Journal& j) { return j.resize(1234, "Size"); },
       [](Bytes x) {
         x.resize(1234);
         return x;
       }},
      {"stamp", [](Journal& j) { return j.set_stamp(FileStamp{0x1234, 0x5678}, "Date"); },
       [](const Bytes& x) { return x; }},
  };
  return cases;
}

Bytes start_content() {
  Bytes b = text_bytes(5000);
  const Bytes r = random_bytes(600, 3);
  std::copy(r.begin(), r.end(), b.begin() + 2000);
  return b;
}

TEST(JournalUndo, EachKindOfChangeComesBackExactly) {
  for (const ChangeCase& c : change_cases()) {
    SCOPED_TRACE(c.name);
    World w(start_content());
    auto j = w.journal();
    const Bytes before = w.bytes();
    const int64_t mtime = w.mtime();
    ASSERT_EQ(c.run(*j), ChangeOutcome::done);
    EXPECT_EQ(w.bytes(), c.expect(before));
    std::string label;
    ASSERT_EQ(j->undo(label), UndoOutcome::done);
    EXPECT_EQ(w.bytes(), before);
    EXPECT_EQ(w.mtime(), mtime);
    EXPECT_EQ(j->undo(label), UndoOutcome::nothing);
    EXPECT_EQ(w.asked, 0);
  }
}

TEST(JournalUndo, CaseChangesKeepSmallUndoData) {
  World w(text_bytes(64000));
  w.limits.batch_bytes = 16 << 20;
  w.limits.segment_bytes = 64 << 20;
  auto j = w.journal();
  ASSERT_EQ(upper_case(*j), ChangeOutcome::done);
  // A bit map per changed run instead of the old bytes.
  EXPECT_LT(j->folder_bytes(), 64000 / 4);
}

// A case change of a few MiB is one bit map; its undo puts it back a part at a time, and
// one cut short anywhere leaves the file before or after it at the next start.
TEST(JournalUndo, CaseChangeOfSeveralMiBComesBackExactly) {
  Bytes content = text_bytes((5 << 19) + 13);
  for (size_t i = 0; i < content.size(); i += 3) content[i] = static_cast<uint8_t>(std::tolower(content[i]));
  for (int64_t k = 0; k < 60; k += 3) {
    SCOPED_TRACE(k);
    World w(content);
    w.limits.batch_bytes = 16 << 20;
    w.limits.segment_bytes = 64 << 20;
    auto j = w.journal();
    const Bytes after = upper(content);
    ASSERT_EQ(j->begin_overwrite("Upper case the file"), ChangeOutcome::done);
    ASSERT_TRUE(j->overwrite(0, after.data(), static_cast<int32_t>(after.size())));
    ASSERT_EQ(j->end_overwrite(), ChangeOutcome::done);
    ASSERT_EQ(w.bytes(), after);
    EXPECT_LT(j->folder_bytes(), static_cast<int64_t>(content.size()) / 7);
    w.disk.countdown = k;
    std::string label;
    bool cut = false;
    try {
      EXPECT_EQ(j->undo(label), UndoOutcome::done);
    } catch (const PowerCut&) {
      cut = true;
    }
    if (!cut) {
      ASSERT_EQ(w.bytes(), content);
      continue;
    }
    j.reset();
    w.disk.cut([](size_t i) { return i % 2 == 0; });
    auto again = w.journal();
    ASSERT_TRUE(w.bytes() == content || w.bytes() == after);
  }
}

// Scattered changes in large writes keep the changed bytes only, raw or (a case change)
// as raw bytes too where a bit map of the whole range would be larger.
TEST(JournalUndo, SparseChangesKeepSmallUndoData) {
  const Bytes random = random_bytes(64000, 8), text = text_bytes(64000);
  const std::vector<std::tuple<const char*, Bytes, std::function<void(uint8_t&)>>> cases = {
      {"raw", random, [](uint8_t& c) { c ^= 0x5A; }},
      {"case", text, [](uint8_t& c) { c = static_cast<uint8_t>(std::toupper(c)); }},
  };
  for (const auto& [name, content, change] : cases) {
    SCOPED_TRACE(name);
    World w(content);
    w.limits.batch_bytes = 16 << 20;
    w.limits.segment_bytes = 64 << 20;
    auto j = w.journal();
    Bytes after = content;
    for (size_t p = 7; p < after.size(); p += 500) change(after[p]);
    ASSERT_EQ(j->begin_overwrite("Search and Replace"), ChangeOutcome::done);
    for (int64_t at = 0; at < 64000; at += 16000) ASSERT_TRUE(j->overwrite(at, after.data() + at, 16000));
    ASSERT_EQ(j->end_overwrite(), ChangeOutcome::done);
    EXPECT_EQ(w.bytes(), after);
    // 128 changed bytes: an entry each, the frames and the segment's head.
    EXPECT_LT(j->folder_bytes(), 64000 / 16);
    std::string label;
    ASSERT_EQ(j->undo(label), UndoOutcome::done);
    EXPECT_EQ(w.bytes(), content);
  }
}

TEST(JournalUndo, HundredChangesUndoneInReverseGiveTheOriginal) {
  World w(start_content());
  w.limits.segment_bytes = 1 << 20;
  auto j = w.journal();
  const Bytes original = w.bytes();
  const int64_t mtime = w.mtime();
  std::mt19937 rng(11);
  for (int i = 0; i < 100; ++i) {
    const auto size = static_cast<int64_t>(w.bytes().size());
    const int64_t at = static_cast<int64_t>(rng() % static_cast<uint32_t>(size - 10));
    switch (i % 4) {
      case 0: ASSERT_EQ(j->insert(at, 1 + rng() % 50, "Insert"), ChangeOutcome::done); break;
      case 1: ASSERT_EQ(j->remove(at, 1 + rng() % 9, "Delete"), ChangeOutcome::done); break;
      case 2: ASSERT_EQ(overwrite_some(*j), ChangeOutcome::done); break;
      case 3: ASSERT_EQ(j->resize(size + static_cast<int64_t>(rng() % 100) - 50, "Size"), ChangeOutcome::done); break;
    }
  }
  EXPECT_EQ(j->undo_depth(), 100u);
  std::string label;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(j->undo(label), UndoOutcome::done) << i;
  EXPECT_EQ(w.bytes(), original);
  EXPECT_EQ(w.mtime(), mtime);
}

TEST(JournalUndo, WorksAfterARestartWhileTheFileIsUnchanged) {
  World w(start_content());
  const Bytes original = w.bytes();
  {
    auto j = w.journal();
    ASSERT_EQ(j->insert(10, 16, "Insert Block of 16 bytes at 10"), ChangeOutcome::done);
    ASSERT_EQ(overwrite_some(*j), ChangeOutcome::done);
  }
  auto j = w.journal();
  std::string label;
  ASSERT_EQ(j->undo(label), UndoOutcome::done);
  EXPECT_EQ(label, "Write it");
  ASSERT_EQ(j->undo(label), UndoOutcome::done);
  EXPECT_EQ(label, "Insert Block of 16 bytes at 10");
  EXPECT_EQ(w.bytes(), original);
}

TEST(JournalUndo, RefusedAfterAnotherProgramChangedTheFile) {
  World w(start_content());
  auto j = w.journal();
  ASSERT_EQ(j->insert(10, 16, "Insert"), ChangeOutcome::done);
  w.target.file().live[3] ^= 1;  // another program writes a byte
  w.target.file().live_mtime += 1000;
  const Bytes now = w.bytes();
  std::string label;
  EXPECT_EQ(j->undo(label), UndoOutcome::changed_by_other);
  EXPECT_EQ(w.bytes(), now);
}

TEST(JournalLimit, ChangeTooLargeForUndoAsksFirst) {
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "Y" : "N");
    World w(random_bytes(200000, 5));
    w.limits.undo_limit = 64 * 1024;
    w.answer = answer;
    auto j = w.journal();
    ASSERT_EQ(j->insert(0, 4, "Insert"), ChangeOutcome::done);  // undoable, asks nothing
    EXPECT_EQ(w.asked, 0);
    const Bytes before = w.bytes();
    EXPECT_EQ(j->remove(10, 100000, "Delete Block"), answer ? ChangeOutcome::done : ChangeOutcome::declined);
    EXPECT_EQ(w.asked, 1);
    EXPECT_EQ(w.bytes(), answer ? removed(before, 10, 100000) : before);
    // Past a change without undo data nothing can be taken back; without it, the insert can.
    EXPECT_EQ(j->undo_depth(), answer ? 0u : 1u);
    EXPECT_LE(j->folder_bytes(), w.limits.undo_limit);
  }
}

TEST(JournalLimit, OldUndoDataGoesFirstAndTheFolderStaysUnderTheLimit) {
  World w(random_bytes(100000, 6));
  w.limits.undo_limit = 256 * 1024;
  w.limits.segment_bytes = 32 * 1024;
  auto j = w.journal();
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(j->remove(0, 10000, "Delete"), ChangeOutcome::done);
    ASSERT_EQ(j->insert(0, 10000, "Insert"), ChangeOutcome::done);
    EXPECT_LE(j->folder_bytes(), w.limits.undo_limit);
  }
  EXPECT_EQ(w.asked, 0);
  EXPECT_GT(j->undo_depth(), 4u);
  EXPECT_LT(j->undo_depth(), 80u);
  std::string label;
  while (j->undo_depth() > 0) ASSERT_EQ(j->undo(label), UndoOutcome::done);
}

TEST(JournalLimit, FromTheVariableOrTheFreeSpace) {
  EXPECT_EQ(undo_limit(std::string("5"), 1 << 20), 5 << 20);
  EXPECT_EQ(undo_limit(std::string("0"), 1 << 20), 0);
  EXPECT_EQ(undo_limit(std::nullopt, int64_t{100} << 30), int64_t{1} << 30);
  EXPECT_EQ(undo_limit(std::nullopt, int64_t{2} << 30), (int64_t{2} << 30) / 10);
  EXPECT_EQ(undo_limit(std::string("lots"), -1), int64_t{1} << 30);
}

TEST(JournalUnavailable, FullDiskUnderTheJournalAsksAndNeverFailsSilently) {
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "Y" : "N");
    World w(start_content());
    w.answer = answer;
    auto j = w.journal();
    w.disk.fail_writes = true;  // the journal's disk is full from here on
    const Bytes before = w.bytes();
    EXPECT_EQ(j->insert(5, 7, "Insert"), answer ? ChangeOutcome::done : ChangeOutcome::declined);
    EXPECT_EQ(w.asked, 1);
    EXPECT_EQ(w.bytes(), answer ? inserted(before, 5, 7) : before);
    EXPECT_EQ(overwrite_some(*j), answer ? ChangeOutcome::done : ChangeOutcome::failed);
    EXPECT_EQ(w.bytes(), answer ? overwritten(inserted(before, 5, 7)) : before);
  }
}

TEST(JournalUnavailable, StateFolderThatCannotBeUsedMakesEveryChangeAsk) {
  World w(start_content());
  w.disk.folder_usable = false;
  auto j = w.journal();
  EXPECT_FALSE(j->available());
  EXPECT_EQ(j->insert(5, 7, "Insert"), ChangeOutcome::done);
  EXPECT_EQ(j->resize(100, "Size"), ChangeOutcome::done);
  EXPECT_EQ(w.asked, 2);
  Bytes expected = inserted(start_content(), 5, 7);
  expected.resize(100);
  EXPECT_EQ(w.bytes(), expected);
  std::string label;
  EXPECT_EQ(j->undo(label), UndoOutcome::nothing);
}

TEST(JournalLock, SecondProgramOnTheSameFileIsTurnedAway) {
  World w(start_content());
  auto first = w.journal();
  Journal second(w.store, w.target, "1-7", "C:\\USER.BIN", w.limits);
  RepairReport report;
  EXPECT_FALSE(second.attach(report));
  first.reset();
  EXPECT_TRUE(second.attach(report));
}

// Power cuts: at every operation of a change, the disk keeps what was synced and any
// subset of what was not; the next start leaves the file before or after the change.
void cut_everywhere(const ChangeCase& c) {
  const Bytes content = start_content();
  int64_t total_ops = 0;
  Bytes after;
  {
    World w(content);
    auto j = w.journal();
    const int64_t start_ops = w.disk.ops;
    ASSERT_EQ(c.run(*j), ChangeOutcome::done);
    total_ops = w.disk.ops - start_ops;
    after = w.bytes();
  }
  ASSERT_EQ(after, c.expect(content));
  int checked = 0;
  for (int64_t k = 0; k <= total_ops; ++k) {
    // Policies 0-3: a power cut keeping none, all or some of the unsynced writes; 4: a kill.
    for (int policy = 0; policy < 5; ++policy) {
      World w(content);
      auto j = w.journal();
      w.disk.countdown = k;
      bool cut = false;
      try {
        (void)c.run(*j);
      } catch (const PowerCut&) {
        cut = true;
      }
      if (!cut) continue;
      j.reset();
      std::mt19937 rng(static_cast<uint32_t>(k * 4 + policy));
      if (policy == 4) w.disk.kill();
      else w.disk.cut([&](size_t) { return policy == 0 ? false : policy == 1 ? true : (rng() & 1) != 0; });
      RepairReport report;
      auto again = w.journal(&report);
      const Bytes& now = w.bytes();
      // After a kill nothing is damaged: the journal is never refused or put aside.
      if (policy == 4) {
        EXPECT_NE(report.what, RepairReport::What::refused) << c.name << ": killed at operation " << k;
        EXPECT_NE(report.what, RepairReport::What::kept_aside) << c.name << ": killed at operation " << k;
      }
      ASSERT_TRUE(now == content || now == after)
          << c.name << ": cut at operation " << k << " of " << total_ops << ", policy " << policy << " size "
          << now.size() << " report " << static_cast<int>(report.what) << " first diff "
          << (std::mismatch(now.begin(), now.end(), after.begin(), after.end()).first - now.begin());
      if (report.what == RepairReport::What::restored_after) {
        EXPECT_EQ(now, after);
      }
      // An interrupted change is repaired once: the next start finds nothing to do.
      again.reset();
      RepairReport second;
      auto third = w.journal(&second);
      EXPECT_EQ(second.what, RepairReport::What::none);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(JournalPowerCut, InsertBlockIsBeforeOrAfterAtEveryCut) {
  for (const ChangeCase& c : change_cases())
    if (std::string(c.name).starts_with("insert")) cut_everywhere(c);
}

TEST(JournalPowerCut, DeleteBlockIsBeforeOrAfterAtEveryCut) {
  for (const ChangeCase& c : change_cases())
    if (std::string(c.name).starts_with("delete")) cut_everywhere(c);
}

TEST(JournalPowerCut, OtherChangesAreBeforeOrAfterAtEveryCut) {
  for (const ChangeCase& c : change_cases())
    if (!std::string(c.name).starts_with("insert") && !std::string(c.name).starts_with("delete")) cut_everywhere(c);
}

TEST(JournalPowerCut, UndoCutShortIsCompletedAtTheNextStart) {
  for (const ChangeCase& c : change_cases()) {
    SCOPED_TRACE(c.name);
    for (int64_t k = 0; k < 400; k += 7) {
      World w(start_content());
      auto j = w.journal();
      const Bytes before = w.bytes();
      ASSERT_EQ(c.run(*j), ChangeOutcome::done);
      const Bytes after = w.bytes();
      w.disk.countdown = k;
      std::string label;
      try {
        (void)j->undo(label);
      } catch (const PowerCut&) {
      }
      j.reset();
      w.disk.cut([](size_t i) { return i % 3 == 0; });
      auto again = w.journal();
      ASSERT_TRUE(w.bytes() == before || w.bytes() == after) << "cut at " << k;
    }
  }
}

// A change whose writes fail part-way (a disk error the user gave up on) is settled in the
// running program: taken back or completed, never left half done.
TEST(JournalSettle, ChangeCutShortByAFailedWriteIsSettled) {
  for (const ChangeCase& c : change_cases()) {
    SCOPED_TRACE(c.name);
    World w(start_content());
    auto j = w.journal();
    const Bytes before = w.bytes();
    const Bytes after = c.expect(before);
    w.target.fail_after = 1;
    const ChangeOutcome outcome = c.run(*j);
    w.target.fail_after = -1;
    if (outcome == ChangeOutcome::done) continue;  // a change of a single write
    EXPECT_TRUE(j->in_change());
    const RepairReport report = j->settle();
    EXPECT_FALSE(j->in_change());
    const bool completed = report.what == RepairReport::What::restored_after;
    EXPECT_EQ(w.bytes(), completed ? after : before);
    if (!completed) {  // and the change can be made again
      EXPECT_EQ(c.run(*j), ChangeOutcome::done);
      EXPECT_EQ(w.bytes(), after);
    }
  }
}

TEST(JournalSettle, OverwriteInProgressIsTakenBack) {
  World w(start_content());
  auto j = w.journal();
  const Bytes before = w.bytes();
  ASSERT_EQ(j->begin_overwrite("Search and Replace"), ChangeOutcome::done);
  const Bytes x(2000, 'x');
  ASSERT_TRUE(j->overwrite(0, x.data(), 2000));  // more than a batch: partly on the file
  ASSERT_TRUE(j->overwrite(2500, x.data(), 100));
  EXPECT_NE(w.bytes(), before);
  EXPECT_EQ(j->settle().what, RepairReport::What::restored_before);
  EXPECT_EQ(w.bytes(), before);
  std::string label;
  EXPECT_EQ(j->undo(label), UndoOutcome::nothing);
}

TEST(JournalRepair, ReportsWhichStateItRestored) {
  World w(start_content());
  auto j = w.journal();
  w.disk.countdown = 12;
  EXPECT_THROW((void)j->insert(100, 3, "Insert Block of 3 bytes at 100"), PowerCut);
  j.reset();
  w.disk.cut([](size_t) { return true; });
  RepairReport report;
  auto again = w.journal(&report);
  EXPECT_EQ(report.what, RepairReport::What::restored_after);
  EXPECT_EQ(report.label, "Insert Block of 3 bytes at 100");
  EXPECT_EQ(w.bytes(), inserted(start_content(), 100, 3));
  // The completed change can be undone like any other.
  std::string label;
  EXPECT_EQ(again->undo(label), UndoOutcome::done);
  EXPECT_EQ(w.bytes(), start_content());
}

TEST(JournalRepair, JournalOfAFileChangedSinceIsKeptAsideNotApplied) {
  World w(start_content());
  auto j = w.journal();
  w.disk.countdown = 6;
  EXPECT_THROW((void)overwrite_some(*j), PowerCut);
  j.reset();
  w.disk.cut([](size_t) { return true; });
  w.target.file().live.resize(100);  // another program cut the file
  const Bytes changed = w.bytes();
  RepairReport report;
  auto again = w.journal(&report);
  EXPECT_EQ(report.what, RepairReport::What::kept_aside);
  EXPECT_EQ(w.bytes(), changed);
  EXPECT_FALSE(w.store.list("kept-").empty());
  EXPECT_TRUE(w.store.list("1-7.0").empty());
}

// Bad journal files are refused and put aside; the file is never touched.
TEST(JournalRepair, DamagedOrForeignJournalsAreRefused) {
  const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> damages = {
      {"truncated", [](Bytes& b) { b.resize(10); }},
      {"random bytes", [](Bytes& b) { b = random_bytes(b.size(), 9); }},
      {"a byte changed in the middle", [](Bytes& b) { b[b.size() / 2 - 100] ^= 0x40; }},
      {"other version", [](Bytes& b) { b[4] = 99; }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    World w(start_content());
    auto j = w.journal();
    w.disk.countdown = 9;
    EXPECT_THROW((void)overwrite_some(*j), PowerCut);
    j.reset();
    w.disk.cut([](size_t) { return true; });
    const Bytes half_done = w.bytes();
    const auto segments = w.store.list("1-7.0");
    ASSERT_EQ(segments.size(), 1u);
    damage(w.disk.files["state/" + segments[0].name].live);
    RepairReport report;
    auto again = w.journal(&report);
    EXPECT_EQ(report.what, RepairReport::What::refused);
    EXPECT_EQ(w.bytes(), half_done);
    EXPECT_FALSE(w.store.list("refused-").empty());
  }
}

TEST(JournalFormat, BeforeImagesRestoreHalfChangedBytes) {
  const Bytes old_bytes = {'a', 'B', 'c', '1', 'd', 'E'};
  const Bytes new_bytes = {'A', 'b', 'C', '1', 'D', 'e'};
  Bytes entries;
  encode_before(40, old_bytes.data(), new_bytes.data(), 6, entries);
  // Half of the bytes changed, half not: the entries bring back the old ones either way.
  Bytes half = {'A', 'B', 'c', '1', 'D', 'E'};
  for (size_t at = 0; at < entries.size();) {
    BeforeEntryHead h;
    std::memcpy(&h, entries.data() + at, sizeof h);
    EXPECT_EQ(h.offset, 40);
    apply_before(h, entries.data() + at + sizeof h, half.data());
    at += sizeof h + padded(entry_data_bytes(h));
  }
  EXPECT_EQ(half, old_bytes);
}

// Runs of changes with gaps of every length around the word size and the split points:
// the entries bring back the old bytes from the new ones and from any mix of the two, and
// every raw entry starts and ends on a changed byte.
TEST(JournalFormat, EntriesCoverTheChangedBytesWhateverTheGaps) {
  std::mt19937 rng(31);
  for (int round = 0; round < 400; ++round) {
    const uint32_t n = 1 + rng() % 1500;
    const bool letters = round % 2 == 0;
    const Bytes old_bytes = letters ? text_bytes(n) : random_bytes(n, static_cast<uint32_t>(round));
    Bytes new_bytes = old_bytes;
    for (uint32_t at = rng() % 40; at < n;) {
      const uint32_t run = 1 + rng() % 12;
      for (uint32_t k = at; k < std::min(n, at + run); ++k)
        if (!letters || rng() % 7 == 0) new_bytes[k] = static_cast<uint8_t>(new_bytes[k] ^ (1 + rng() % 255));
        else if (std::isalpha(new_bytes[k])) new_bytes[k] ^= 0x20;
      at += run + (rng() % 3 == 0 ? 200 + rng() % 300 : rng() % 40);
    }
    Bytes entries;
    encode_before(0, old_bytes.data(), new_bytes.data(), n, entries);
    Bytes back = new_bytes, mixed = new_bytes;
    for (uint32_t k = 0; k < n; ++k)
      if (rng() % 2) mixed[k] = old_bytes[k];
    for (size_t at = 0; at < entries.size();) {
      BeforeEntryHead h;
      std::memcpy(&h, entries.data() + at, sizeof h);
      ASSERT_LE(h.offset + h.length, n);
      if (h.form == static_cast<uint8_t>(BeforeForm::raw)) {
        EXPECT_NE(old_bytes[h.offset], new_bytes[h.offset]) << "round " << round;
        EXPECT_NE(old_bytes[h.offset + h.length - 1], new_bytes[h.offset + h.length - 1]) << "round " << round;
      }
      apply_before(h, entries.data() + at + sizeof h, back.data() + h.offset);
      apply_before(h, entries.data() + at + sizeof h, mixed.data() + h.offset);
      at += sizeof h + padded(entry_data_bytes(h));
    }
    ASSERT_EQ(back, old_bytes) << "round " << round;
    ASSERT_EQ(mixed, old_bytes) << "round " << round;
  }
}

// Lengths on both sides of every 16-byte step and of the 256-byte checks, a byte that is
// not a case change early, late or in the last bytes: the entries bring the old bytes
// back, and a range of case changes alone is kept as bit maps.
TEST(JournalFormat, CaseMapsRoundTripOnMixedData) {
  std::mt19937 rng(21);
  for (int round = 0; round < 300; ++round) {
    const uint32_t n = round < 40 ? 1 + static_cast<uint32_t>(round) : 1 + rng() % 1300;
    Bytes old_bytes = text_bytes(n);
    for (auto& c : old_bytes)
      if (rng() % 3 == 0) c ^= 0x20;  // mixed case
    Bytes new_bytes = old_bytes;
    for (auto& c : new_bytes)
      if (std::isalpha(c) && rng() % 2) c ^= 0x20;
    const bool other = round % 5 == 0;
    if (other) new_bytes[round % 3 == 0 ? n - 1 - rng() % std::min<uint32_t>(n, 20) : rng() % n] = '#';
    Bytes entries;
    encode_before(0, old_bytes.data(), new_bytes.data(), n, entries);
    Bytes back = new_bytes;
    size_t changed = 0, raw = 0;
    for (uint32_t k = 0; k < n; ++k) changed += old_bytes[k] != new_bytes[k];
    for (size_t at = 0; at < entries.size();) {
      BeforeEntryHead h;
      std::memcpy(&h, entries.data() + at, sizeof h);
      ASSERT_LE(h.offset + h.length, n);
      raw += h.form == static_cast<uint8_t>(BeforeForm::raw);
      apply_before(h, entries.data() + at + sizeof h, back.data() + h.offset);
      at += sizeof h + padded(entry_data_bytes(h));
    }
    ASSERT_EQ(back, old_bytes) << "round " << round;
    if (!other && changed > n / 4 + 48) {
      EXPECT_EQ(raw, 0u) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace bl
