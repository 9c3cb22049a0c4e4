// Crash tests with real processes: the real program runs a change of a 64 MiB file (or
// more) and is killed with SIGKILL at a random moment; started again, it repairs the file
// from its journal, and the file must then be exactly the one before the change or the one
// after it, never anything else.
//
// Kills per change: BYTELORE_CRASH_KILLS (3 unless set; bench/crash_kills.sh runs the long
// version). The seed of each change is printed; BYTELORE_CRASH_SEED replays one.
//
// Until the journal makes this hold at every moment, the suite is compiled disabled (CMake
// option BYTELORE_CRASH_TESTS=OFF) and shows as such; bench/crash_kills.sh runs it anyway.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "e2e_changes.h"
#include "e2e_support.h"
#include "pty_harness.h"

#ifdef BYTELORE_CRASH_TESTS
#define BL_CRASH_PREFIX Changes
#else
#define BL_CRASH_PREFIX DISABLED_Changes
#endif
// One level more, so that the prefix above is expanded before gtest pastes it.
#define BL_INSTANTIATE(prefix, ...) INSTANTIATE_TEST_SUITE_P(prefix, __VA_ARGS__)

namespace bl::test {
namespace {

int kills_per_change() {
  const char* v = std::getenv("BYTELORE_CRASH_KILLS");
  return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : 3;
}

uint64_t seed_for(const std::string& change) {
  if (const char* v = std::getenv("BYTELORE_CRASH_SEED")) return std::strtoull(v, nullptr, 10);
  return std::random_device{}() ^ std::hash<std::string>{}(change);
}

// The program's state folder and home are the test's own.
PtyHarness::Options own_home(const E2eFolder& folder) {
  PtyHarness::Options options;
  options.env = {"HOME=" + folder.path.string(), "XDG_STATE_HOME=" + (folder.path / "state").string()};
  return options;
}

// Started again after the kill, the program repairs the file before anything else, then
// is left through its menus (a message about the repair takes a key first).
bool restart_and_end(const Change& change, const PtyHarness::Options& options, std::string& why) {
  PtyHarness pty;
  std::vector<std::string> argv{BYTELORE_PATH, kChangeFile};
  argv.insert(argv.end(), change.options.begin(), change.options.end());
  if (!pty.start(argv, options)) {
    why = "did not start again";
    return false;
  }
  if (!pty.wait_for_text("BIG.BIN", 60000)) {
    why = "the restart never showed the file:\n" + pty.screen_text();
    return false;
  }
  for (int tries = 0; tries < 10 && !pty.exited(); ++tries) {
    pty.wait_quiet(300, 60000);
    if (pty.screen_text().find("Return to DOS") != std::string::npos) {
      pty.send("\r");
      pty.wait_exit(60000);
    } else {
      pty.send("\x1B");  // a message box closes; the menu bar opens eXit
    }
  }
  if (!pty.exited() || pty.exit_signal() != 0) {
    why = "the restart did not end through its menus:\n" + pty.screen_text();
    return false;
  }
  return true;
}

// How long after its key the change makes the program busy, measured once without a
// kill (until its output has been quiet for a while), with a margin: the kills are spread
// over that span.
int change_span_ms(const Change& change, const std::string& before) {
  E2eFolder folder{"bl-e2e-kill-"};
  folder.add_file(kChangeFile, before);
  PtyHarness pty;
  if (!start_change(pty, change, own_home(folder))) return 200;
  const auto start = std::chrono::steady_clock::now();
  pty.send(change.start);
  // A long change shows the screen about every 30 ms, but syncing the journal may keep it
  // silent for longer: only a long silence means it is done.
  constexpr int kQuietMs = 400;
  pty.wait_quiet(kQuietMs, 120000);
  const auto busy = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  pty.kill_child(SIGKILL);
  pty.wait_exit();
  return static_cast<int>(std::max<int64_t>(busy.count() - kQuietMs, 0) * 5 / 4 + 20);
}

class CrashKills : public ::testing::TestWithParam<size_t> {};

TEST_P(CrashKills, TheFileIsBeforeOrAfterWhereverTheKillLands) {
  const Change change = large_changes()[GetParam()];
  const uint64_t seed = seed_for(change.name);
  std::printf("[ seed ] %s: BYTELORE_CRASH_SEED=%llu\n", change.name, static_cast<unsigned long long>(seed));
  std::mt19937_64 random(seed);
  const std::string before = large_text(seed);
  const std::string after = change.after(before);
  const int kills = kills_per_change();
  const int span_ms = change_span_ms(change, before);
  std::printf("[ figure ] %s: kills spread over %d ms from the key that starts it\n", change.name, span_ms);
  for (int kill = 0; kill < kills; ++kill) {
    E2eFolder folder{"bl-e2e-kill-"};
    folder.add_file(kChangeFile, before);
    const PtyHarness::Options options = own_home(folder);
    // Early moments more often: the change's own work comes first, the redraw after it.
    const double u = std::uniform_real_distribution<double>(0, 1)(random);
    const int delay_ms = static_cast<int>(u * u * span_ms);
    {
      PtyHarness pty;
      ASSERT_TRUE(start_change(pty, change, options)) << change.name << "\n" << pty.screen_text();
      pty.send(change.start);
      for (int waited = 0; waited < delay_ms; waited += 5) pty.pump(5);  // the random moment
      pty.kill_child(SIGKILL);
      ASSERT_TRUE(pty.wait_exit(10000));
      ASSERT_EQ(pty.exit_signal(), SIGKILL);
    }
    std::string why;
    ASSERT_TRUE(restart_and_end(change, options, why)) << change.name << ", kill " << kill << ": " << why;
    const std::string state = file_state(folder.read(kChangeFile), before, after);
    EXPECT_TRUE(state == "before" || state == "after")
        << change.name << ", kill " << kill << " after " << delay_ms << " ms (seed " << seed << "): " << state;
    std::printf("[ kill ] %s #%d after %d ms: %s\n", change.name, kill, delay_ms, state.c_str());
  }
}

BL_INSTANTIATE(BL_CRASH_PREFIX, CrashKills, ::testing::Range<size_t>(0, large_changes().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;  // "Size grow" is SizeGrow, "Page write-back" PageWriteBack
                           bool word_start = true;
                           for (const char c : std::string(large_changes()[info.param].name)) {
                             const auto u = static_cast<unsigned char>(c);
                             if (std::isalnum(u)) name += static_cast<char>(word_start ? std::toupper(u) : u);
                             word_start = !std::isalnum(u);
                           }
                           return name;
                         });

}  // namespace
}  // namespace bl::test
