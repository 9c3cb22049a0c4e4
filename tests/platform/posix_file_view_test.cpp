// Views of open files on the host: the bytes a read gives, where a view is refused, and
// what a page that goes away under a view becomes.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace bl {
namespace {

// Each test writes a patterned host file, opens it through the DOS services, and checks what a
// mapped view of it shows or when no view is given. The pattern is made of letters, so the zeros
// left by a lost page cannot pass for data, and offsets 4096 apart differ: 28672 + 1 leaves 21
// modulo 26. The signal tests run their body in a child process, whose exit code tells which path
// the signal took.
std::string pattern_bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return s;
}

struct PosixFileViewTest : ::testing::Test {
  std::unique_ptr<test::TestPlatform> tp = test::TestPlatform::with_files();
  Dos& dos = tp->dos();
  // Lengths and offsets are built from the host's page size, because a shortened file loses whole
  // pages of a mapping.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));

  int16_t open_ok(std::string_view path, OpenMode mode) {
    auto r = dos.open(path, mode);
    EXPECT_TRUE(r.ok()) << path;
    return r.value;
  }
};

TEST_F(PosixFileViewTest, AViewHoldsTheBytesAReadGivesUpToTheEndOfTheFile) {
  const std::string data = pattern_bytes(3 * page + 100);
  tp->dir->write("v.bin", data);
  const int16_t h = open_ok("V.BIN", OpenMode::read);
  const auto size = static_cast<int64_t>(data.size());
  struct Case {
    int64_t offset, n, size;  // size 0: no view
  };
  const int64_t p = static_cast<int64_t>(page);
  // With 4096-byte pages the file has 12388 bytes. Offset 5000 is not on a page boundary, where a
  // mapping must start, so bytes has to point 904 bytes into a page. Offset 12378 with 4096 asked
  // is clipped to 10.
  for (const Case c : {Case{0, size, size}, Case{5000, 3000, 3000}, Case{p, p, p}, Case{size - 10, 4096, 10},
                       Case{1, size + 1000, size - 1}, Case{size, 10, 0}, Case{size + 5, 10, 0}, Case{0, 0, 0},
                       Case{-1, 10, 0}}) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.n));
    const std::unique_ptr<FileView> v = dos.view(h, c.offset, c.n);
    if (c.size == 0) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->intact());
    ASSERT_EQ(v->size, c.size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v->bytes), static_cast<size_t>(v->size)),
              data.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.size)));
  }
  EXPECT_EQ(dos.view(999, 0, 10), nullptr);  // no such handle
  EXPECT_EQ(dos.close(h), DosError::none);
}

TEST_F(PosixFileViewTest, BytesStillPendingAreLeftToTheReadThenSeen) {
  tp->dir->write("w.bin", pattern_bytes(2 * page));
  const int16_t h = open_ok("W.BIN", OpenMode::read_write);
  ASSERT_TRUE(dos.seek(h, 10, SeekFrom::start).ok());
  ASSERT_EQ(dos.write(h, "XYZ", 3).value, 3);  // held in the handle's cache
  // The range covers offsets 10 to 12, which the file itself does not hold yet, so a view here
  // would show old bytes.
  EXPECT_EQ(dos.view(h, 0, 100), nullptr);
  dos.at_key_wait();  // written out
  const std::unique_ptr<FileView> v = dos.view(h, 0, 100);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v->bytes) + 10, 3), "XYZ");
  EXPECT_EQ(dos.close(h), DosError::none);
}

TEST_F(PosixFileViewTest, AFileCutShortUnderAViewLeavesZerosAndSaysSo) {
  const std::string data = pattern_bytes(4 * page);
  tp->dir->write("c.bin", data);
  tp->dir->write("d.bin", data);
  const int16_t h = open_ok("C.BIN", OpenMode::read);
  const int16_t other = open_ok("D.BIN", OpenMode::read);
  const std::unique_ptr<FileView> v = dos.view(h, 0, static_cast<int64_t>(data.size()));
  // This second view is the control: damage to the first file must not mark it.
  const std::unique_ptr<FileView> w = dos.view(other, 0, static_cast<int64_t>(data.size()));
  ASSERT_NE(v, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(v->bytes[2 * page + 1], static_cast<uint8_t>(data[2 * page + 1]));  // mapped before the cut
  // The cut falls on a page boundary, so page 0 stays whole and pages 1 to 3 have nothing behind
  // them.
  ASSERT_EQ(truncate((tp->dir->path() / "c.bin").c_str(), static_cast<off_t>(page)), 0);
  EXPECT_EQ(v->bytes[page - 1], static_cast<uint8_t>(data[page - 1]));
  // The cut alone is not noticed; this check must come before the loop, whose reads touch the lost
  // pages.
  EXPECT_TRUE(v->intact());
  for (const size_t at : {page, 2 * page + 1, 4 * page - 1}) EXPECT_EQ(v->bytes[at], 0) << at;
  EXPECT_FALSE(v->intact());
  EXPECT_TRUE(w->intact());
  EXPECT_EQ(w->bytes[3 * page], static_cast<uint8_t>(data[3 * page]));
  // A view made now ends at the new end, whole.
  const std::unique_ptr<FileView> after = dos.view(h, 0, static_cast<int64_t>(data.size()));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->size, static_cast<int64_t>(page));
  EXPECT_TRUE(after->intact());
  EXPECT_EQ(dos.close(h), DosError::none);
  EXPECT_EQ(dos.close(other), DosError::none);
}

// The program's own fatal-signal handler still ends it on a fault that is no view's.
TEST_F(PosixFileViewTest, AFaultOutsideEveryViewGoesToTheHandlerBeforeIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string data = pattern_bytes(page);
  tp->dir->write("f.bin", data);
  const std::string path = (tp->dir->path() / "f.bin").string();
  // SIGBUS gets its handler before the view is made, so that handler is the earlier one. The file
  // fills one page and the mapping spans two, so reading page + 1 raises SIGBUS. Exit code 42
  // means the handler ran, 1 no view, 2 no mapping, and 0 that the read went through.
  EXPECT_EXIT(
      {
        ::signal(SIGBUS, [](int) { _exit(42); });
        const int16_t h = open_ok("F.BIN", OpenMode::read);
        const std::unique_ptr<FileView> v = dos.view(h, 0, 100);
        if (v == nullptr) _exit(1);
        // A mapping of our own that runs past the end of the file.
        const int fd = ::open(path.c_str(), O_RDONLY);
        auto* p = static_cast<volatile uint8_t*>(mmap(nullptr, 2 * page, PROT_READ, MAP_SHARED, fd, 0));
        if (p == MAP_FAILED) _exit(2);
        (void)p[page + 1];
        _exit(0);
      },
      ::testing::ExitedWithCode(42), "");
}

TEST_F(PosixFileViewTest, ASigbusSentByAProcessGoesToTheHandlerBeforeIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tp->dir->write("s.bin", pattern_bytes(page));
  // The signal comes from kill while a view is alive, so no memory access caused it. It must still
  // reach the handler set first and exit with 43; 0 would mean it was swallowed.
  EXPECT_EXIT(
      {
        ::signal(SIGBUS, [](int) { _exit(43); });
        const int16_t h = open_ok("S.BIN", OpenMode::read);
        const std::unique_ptr<FileView> v = dos.view(h, 0, 100);
        if (v == nullptr) _exit(1);
        ::kill(::getpid(), SIGBUS);
        _exit(0);
      },
      ::testing::ExitedWithCode(43), "");
}

}  // namespace
}  // namespace bl
