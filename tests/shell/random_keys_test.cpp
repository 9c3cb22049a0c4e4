// The whole program fed long pseudo-random key scripts: whatever is pressed, it neither
// crashes nor hangs, the file open at the end (whichever it is) has on the disk the size
// and the bytes of the page the program believes it has, and the main window's frame is
// still on the screen when the script runs out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_event.h"
#include "platform/letter_case.h"
#include "shell_scenario.h"

namespace bl::test {
namespace {

// A small deterministic generator (xorshift64*), the same script on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t below(uint32_t n) {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1Dull) >> 33) % n;
  }

 private:
  uint64_t s_;
};

constexpr int kKeysPerSeed = 4000;
constexpr std::array<uint64_t, 20> kSeeds = {1,  2,  3,  5,  8,   13,  21,  34,  55,  89,
                                             97, 101, 233, 377, 610, 987, 1597, 2584, 4181, 6765};

const std::vector<int16_t> kScans = {
    scan::F1,   scan::F2,     scan::F3,       scan::F4,   scan::F5,   scan::F6,   scan::F7,
    scan::F8,   scan::F9,     scan::F10,      scan::ShiftF5, scan::Up, scan::Down, scan::Left,
    scan::Right, scan::Home,  scan::End,      scan::PgUp, scan::PgDn, scan::Ins,  scan::Del,
    scan::CtrlHome, scan::CtrlEnd, scan::AltU, scan::AltV, scan::AltE, scan::AltP, scan::AltX,
    scan::AltD, scan::AltR};

// One key: Esc and "x" often, so that no dialog keeps the run for long.
KeyEvent random_key(Random& r) {
  static const std::string kLetters = "abcdefghijklmnopqrstuvwxyzUVEPXSCTRDYN0123456789 ";
  const uint32_t pick = r.below(100);
  if (pick < 12) return plain_key(27);
  if (pick < 20) return plain_key('x');
  if (pick < 26) return plain_key('\r');
  if (pick < 29) return plain_key('\b');
  if (pick < 31) return plain_key('\t');
  if (pick < 60) return plain_key(kLetters[r.below(static_cast<uint32_t>(kLetters.size()))]);
  return extended_key(kScans[r.below(static_cast<uint32_t>(kScans.size()))]);
}

// 1000 bytes: text lines with runs of control and high bytes between them.
std::string mixed_data() {
  std::string data;
  Random r(42);
  while (data.size() < 1000) {
    data += "The quick brown fox 0123456789\r\n";
    for (int i = 0; i < 20; ++i) data += static_cast<char>(r.below(256));
  }
  data.resize(1000);
  return data;
}

// The host file of a DOS path on drive C:, which is root: each name matched without
// regard to case, as the program's DOS names are upper case and the files it makes
// lower case. Empty when nothing matches.
std::filesystem::path host_file(const std::filesystem::path& root, const std::string& dos_path) {
  if (!dos_path.starts_with("C:\\")) return {};
  std::filesystem::path at = root;
  for (size_t i = 3; i < dos_path.size();) {
    const size_t end = std::min(dos_path.find('\\', i), dos_path.size());
    const std::string name = dos_path.substr(i, end - i);
    i = end + 1;
    std::filesystem::path found;
    for (const auto& entry : std::filesystem::directory_iterator(at))
      if (upper_ascii(entry.path().filename().string()) == upper_ascii(name)) found = entry.path();
    if (found.empty()) return {};
    at = found;
  }
  return at;
}

std::string host_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the program holds of its open file against the disk: the size, and the page it
// loaded unless it has changes not yet written.
void expect_file_as_on_disk(const CurrentFile& file, const std::filesystem::path& root) {
  if (!file.is_open()) return;
  const std::filesystem::path host = host_file(root, file.full_path());
  ASSERT_FALSE(host.empty()) << file.full_path() << " is open but not on the disk";
  const std::string disk = host_bytes(host);
  EXPECT_EQ(file.file_size(), static_cast<int64_t>(disk.size())) << file.full_path();
  if (file.loaded_offset() < 0 || file.page_modified()) return;
  const auto at = static_cast<size_t>(std::min<int64_t>(file.loaded_offset(), static_cast<int64_t>(disk.size())));
  const std::string on_disk = disk.substr(at, 320);
  const std::string loaded(file.page().begin(), file.page().begin() + file.page_length());
  EXPECT_TRUE(loaded == on_disk) << file.full_path() << ": the page at " << file.loaded_offset()
                                 << " differs from the disk";
}

TEST(RandomKeys, ProgramSurvivesRandomScriptsWithItsFileAndFrameIntact) {
  TempDir ports;  // every printer port writes to a file here, never to a device
  std::vector<std::pair<std::string, std::string>> env;
  for (const char* port : {"LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"})
    env.emplace_back(std::string("BYTELORE_") + port, (ports.path() / port).string());

  for (const uint64_t seed : kSeeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Scenario s(env);
    s.add_help_file();
    s.tp->dir->write("data.bin", mixed_data());
    Random r(seed);
    for (int i = 0; i < kKeysPerSeed; ++i) s.tp->keyboard.push(random_key(r));
    // The script ends in View mode, so that the page the program last read is there to
    // compare with the disk: Esc out of whatever is open, then View. A pause before each
    // key, so that a check for waiting keys (a print's Esc) sees one key at a time.
    for (int i = 0; i < 12; ++i) {
      s.tp->keyboard.push_idle(100);
      s.tp->keyboard.push(plain_key(27));
    }
    s.tp->keyboard.push_idle(100);
    s.tp->keyboard.push(extended_key(scan::AltV));
    // Return to DOS comes up often; the rest of the script then goes to a fresh start.
    const std::vector<std::string> args{"/G0", "/T7", "/Fdata.bin"};
    for (size_t before = SIZE_MAX; s.tp->keyboard.pending() < before;) {
      before = s.tp->keyboard.pending();
      s.program.reset();  // one program at a time, as in a real session
      if (!s.run(args)) break;
    }

    ASSERT_TRUE(std::filesystem::exists(s.tp->dir->path() / "data.bin"));
    expect_file_as_on_disk(s.program->current_file(), s.tp->dir->path());
    // The right corner gives way to the keyboard macro's mark (MD, M√, MR).
    const bool macro_mark = s.row(1, 78, 78) == "M";
    EXPECT_TRUE(s.row(1, 1, 1) == "╒" && (s.row(1, 79, 79) == "╕" || macro_mark)) << s.screen();
  }
}

}  // namespace
}  // namespace bl::test
