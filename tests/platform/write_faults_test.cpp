// The write path of the POSIX file handles under real faults: a full tmpfs (where one
// can be mounted), /dev/full as a printer port, read-only handles.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/posix_dos.h"
#include "support/test_platform.h"

namespace bl {
namespace {

namespace fs = std::filesystem;

// Answers the platform's critical-error calls with a script: answer(n) for the n-th call.
struct ScriptedHandler final : CriticalErrorHandler {
  std::function<bool(int call)> answer = [](int) { return false; };
  std::vector<bool> device_class;  // one entry per call
  int depth = 0, max_depth = 0;
  bool retry_after_error(bool character_device) override {
    device_class.push_back(character_device);
    ++depth;
    max_depth = std::max(max_depth, depth);
    const bool retry = answer(static_cast<int>(device_class.size()));
    --depth;
    return retry;
  }
  int calls() const { return static_cast<int>(device_class.size()); }
};

std::unique_ptr<Dos> dos_over(const fs::path& root, std::map<std::string, std::string> env = {}) {
  PosixDosConfig config;
  config.drives = {{'C', root.string()}};
  config.read_drive_variable = false;
  config.start_directory = root.string();
  config.program_host_path = (root / "bytelore").string();
  config.use_process_environment = false;
  config.environment = std::move(env);
  return make_posix_dos(config);
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WritePath, LargeWriteOverTheReadWindowIsWhatLaterReadsSee) {
  test::TempDir dir;
  dir.write("w.bin", std::string(300000, 'a'));
  auto dos = dos_over(dir.path());
  const int16_t h = dos->open("W.BIN", OpenMode::read_write).value;
  char small[16] = {};
  ASSERT_EQ(dos->read(h, small, 16).value, 16);  // the window now holds "aaa…"
  for (int32_t n : {65536, 65536 * 3 + 7}) {
    const std::string big(static_cast<size_t>(n), static_cast<char>('A' + n % 26));
    ASSERT_TRUE(dos->seek(h, 0, SeekFrom::start).ok());
    ASSERT_EQ(dos->write(h, big.data(), n).value, n);
    ASSERT_TRUE(dos->seek(h, 100, SeekFrom::start).ok());
    ASSERT_EQ(dos->read(h, small, 16).value, 16);
    EXPECT_EQ(std::string(small, 16), big.substr(100, 16)) << n;
  }
  EXPECT_EQ(dos->close(h), DosError::none);
}

TEST(WritePath, WriteOnAHandleOpenedForReadingFailsAtOnce) {
  test::TempDir dir;
  dir.write("r.bin", "original");
  auto dos = dos_over(dir.path());
  const int16_t h = dos->open("R.BIN", OpenMode::read).value;
  EXPECT_EQ(dos->write(h, "CHANGED", 7).error, DosError::access_denied);
  EXPECT_EQ(dos->set_size(h, 2), DosError::access_denied);
  // Nothing was cached: the handle reads the file as it is, and so does the disk.
  char buf[8] = {};
  ASSERT_TRUE(dos->seek(h, 0, SeekFrom::start).ok());
  ASSERT_EQ(dos->read(h, buf, 8).value, 8);
  EXPECT_EQ(std::string(buf, 8), "original");
  EXPECT_EQ(dos->close(h), DosError::none);
  EXPECT_EQ(dir.read("r.bin"), "original");
}

// A printer port mapped to /dev/full: every write fails with ENOSPC at once (devices are
// not cached), reaches the handler as a character device, and retry repeats it.
TEST(WritePath, PrinterOnDevFullAsksAsAPrinterAndRetriesTheSameWrite) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full on this machine";
  test::TempDir dir;
  auto dos = dos_over(dir.path(), {{"BYTELORE_LPT1", "/dev/full"}});
  ScriptedHandler handler;
  handler.answer = [](int call) { return call < 3; };  // retry twice, then give up
  dos->set_critical_error_handler(&handler);
  const auto h = dos->open("LPT1", OpenMode::write);
  ASSERT_TRUE(h.ok());
  const auto w = dos->write(h.value, "listing", 7);
  EXPECT_EQ(w.error, DosError::write_fault);
  EXPECT_EQ(w.value, 0) << "no value travels with an error";
  EXPECT_EQ(handler.device_class, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(dos->close(h.value), DosError::none);
}

// A small tmpfs filled to the last page, so that growing a file fails with ENOSPC.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/bl-fulldisk-XXXXXX";
    if (mkdtemp(templ) == nullptr) GTEST_SKIP() << "no temporary directory";
    root = templ;
    if (mount("tmpfs", templ, "tmpfs", 0, "size=256k") != 0) {
      const int e = errno;
      fs::remove(root);
      root.clear();
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(e)
                   << "; needs root): the full-disk tests are skipped";
    }
    std::ofstream(root / "data.bin", std::ios::binary) << std::string(8192, 'd');
    fill();
    dos = dos_over(root);
    dos->set_critical_error_handler(&handler);
  }
  void TearDown() override {
    dos.reset();
    if (!root.empty()) {
      umount(root.c_str());
      fs::remove(root);
    }
  }
  // Takes every free page.
  void fill() {
    const int fd = ::open((root / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
  }
  void free_space() { fs::remove(root / "filler"); }
  // Leaves 5000 new bytes pending behind the file's end.
  int16_t pending_append() {
    const int16_t h = dos->open("DATA.BIN", OpenMode::read_write).value;
    EXPECT_TRUE(dos->seek(h, 0, SeekFrom::end).ok());
    EXPECT_EQ(dos->write(h, appended.data(), static_cast<int32_t>(appended.size())).value, 5000);
    return h;
  }
  std::string expected() const { return std::string(8192, 'd') + appended; }

  fs::path root;
  std::unique_ptr<Dos> dos;
  ScriptedHandler handler;
  const std::string appended = std::string(5000, 'N');
};

TEST_F(FullDisk, DeferredWriteReachesTheHandlerAndARetryAfterFreeingSpaceWritesIt) {
  const int16_t h = pending_append();
  EXPECT_EQ(handler.calls(), 0) << "the write went into the cache";
  handler.answer = [&](int) {
    free_space();
    return true;
  };
  dos->at_key_wait();
  EXPECT_EQ(handler.device_class, std::vector<bool>{false}) << "a disk file";
  EXPECT_EQ(file_text(root / "data.bin"), expected());
  EXPECT_EQ(dos->close(h), DosError::none);
}

TEST_F(FullDisk, AFaultLastingThreeAttemptsGivesThreeCallsAndTheRightFile) {
  const int16_t h = pending_append();
  handler.answer = [&](int call) {
    if (call == 3) free_space();
    return true;
  };
  EXPECT_EQ(dos->set_stamp(h, FileStamp{0x6000, 0x5A21}), DosError::none);  // writes out first
  EXPECT_EQ(handler.calls(), 3);
  EXPECT_EQ(dos->close(h), DosError::none);
  EXPECT_EQ(file_text(root / "data.bin"), expected());
}

TEST_F(FullDisk, PendingBytesStayWhileTheHandlerGivesUpAndCloseReportsTheFailure) {
  const int16_t h = pending_append();
  dos->at_key_wait();  // the handler gives up: the bytes stay pending
  EXPECT_EQ(handler.calls(), 1);
  char buf[4] = {};
  ASSERT_TRUE(dos->seek(h, 8192, SeekFrom::start).ok());
  ASSERT_EQ(dos->read(h, buf, 4).value, 4) << "the handle still sees what it wrote";
  EXPECT_EQ(std::string(buf, 4), "NNNN");
  EXPECT_EQ(dos->seek(h, 0, SeekFrom::end).value, 8192 + 5000);
  EXPECT_EQ(dos->get_stamp(h).error, DosError::write_fault) << "a second write-out, a second call";
  EXPECT_EQ(handler.calls(), 2);
  EXPECT_EQ(dos->close(h), DosError::write_fault);
  EXPECT_EQ(file_text(root / "data.bin").size(), 8192u) << "nothing was reported as written";
}

// Retry for ever is a loop: no recursion, no growth; a key wait from inside the handler
// (its prompt waits for a key) does not write out again.
TEST_F(FullDisk, ManyRetriesAndAKeyWaitInsideTheHandlerDoNotReenter) {
  const int16_t h = pending_append();
  constexpr int kRetries = 20000;
  handler.answer = [&](int call) {
    dos->at_key_wait();
    if (call == kRetries) free_space();
    return true;
  };
  dos->at_key_wait();
  EXPECT_EQ(handler.calls(), kRetries);
  EXPECT_EQ(handler.max_depth, 1);
  EXPECT_EQ(dos->close(h), DosError::none);
  EXPECT_EQ(file_text(root / "data.bin"), expected());
}

// The handler's Abort unwinds through the write-out; it closes the file on the way
// (program_quit) and the platform stays usable.
TEST_F(FullDisk, AbortThatClosesTheFileAndUnwindsLeavesTheDosUsable) {
  struct Aborted {};
  const int16_t h = pending_append();
  handler.answer = [&](int) -> bool {
    // program_quit's own write-out fails without a second call while the first runs.
    EXPECT_EQ(dos->close(h), DosError::write_fault);
    throw Aborted{};
  };
  EXPECT_THROW(dos->at_key_wait(), Aborted);
  EXPECT_EQ(handler.calls(), 1);
  EXPECT_EQ(dos->close(h), DosError::invalid_handle);
  free_space();
  const int16_t again = pending_append();
  dos->at_key_wait();
  EXPECT_EQ(handler.calls(), 1) << "the write-out went through";
  EXPECT_EQ(dos->close(again), DosError::none);
  EXPECT_EQ(file_text(root / "data.bin"), expected());
}

// A longer size must be room on the disk, not a hole: block insertion grows the file first
// and moves the bytes after, so a full disk has to show at the size change, while nothing
// has moved yet. The handler is asked; giving up leaves the file as it was, a retry after
// freeing space grows it.
TEST_F(FullDisk, GrowingNeedsTheRoomAndAFullDiskFailsBeforeAnythingChanges) {
  const int16_t h = dos->open("DATA.BIN", OpenMode::read_write).value;
  EXPECT_EQ(dos->set_size(h, 8192 + 5000), DosError::write_fault);
  EXPECT_EQ(handler.calls(), 1);
  EXPECT_EQ(dos->seek(h, 0, SeekFrom::end).value, 8192);
  EXPECT_EQ(fs::file_size(root / "data.bin"), 8192u);

  handler.answer = [&](int) {
    free_space();
    return true;
  };
  EXPECT_EQ(dos->set_size(h, 8192 + 5000), DosError::none);
  EXPECT_EQ(handler.calls(), 2);
  EXPECT_EQ(dos->close(h), DosError::none);
  EXPECT_EQ(file_text(root / "data.bin"), std::string(8192, 'd') + std::string(5000, '\0'));
}

}  // namespace
}  // namespace bl
