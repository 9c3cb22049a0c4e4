// How the real program holds the file it shows: open for reading only while it is
// viewed, so viewing never makes it busy; open for writing, and locked, only while a
// change is pending; a file it may not write (its mode, a read-only mount, another
// program's lock) is said to be so at the first change and never changed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e_support.h"
#include "pty_harness.h"

namespace bl::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEditKeys = "F2►Hx/AS";

// The access mode (O_RDONLY, O_RDWR …) of the descriptor through which process pid has
// the file open; -1 when it has none.
int open_mode(pid_t pid, const fs::path& file) {
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  const fs::path target = fs::canonical(file, ec);
  for (const auto& entry : fs::directory_iterator(fds, ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(entry.path(), link_ec) != target) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry.path().filename().string());
    std::string key;
    while (info >> key)
      if (key == "flags:") {
        std::string octal;
        info >> octal;
        return static_cast<int>(std::stoi(octal, nullptr, 8) & O_ACCMODE);
      }
  }
  return -1;
}

// Whether another program could take the file's lock now.
bool lock_is_free(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// Runs the program in path and gives its exit status; 126 when it could not be run.
int run(const fs::path& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(errno == ETXTBSY ? 126 : 127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A tmpfs mounted read-only over a folder of the working directory, holding one file.
struct ReadOnlyMount {
  explicit ReadOnlyMount(const fs::path& at, const std::string& data) : root(at) {
    fs::create_directories(root);
    if (mount("tmpfs", root.c_str(), "tmpfs", 0, "size=64k") != 0) {
      why = std::strerror(errno);
      return;
    }
    std::ofstream(root / "sample.bin", std::ios::binary) << data;
    if (mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      why = std::strerror(errno);
      umount2(root.c_str(), MNT_DETACH);
      return;
    }
    mounted = true;
  }
  ~ReadOnlyMount() {
    if (mounted) umount2(root.c_str(), MNT_DETACH);
  }
  fs::path root;
  bool mounted = false;
  std::string why;
};

struct Session {
  PtyHarness pty;
  std::string main_screen;  // as it was shown at the start
  // Starts on the file (a host path) and enters edit mode.
  bool edit(const fs::path& file) {
    if (!start_program(pty, {BYTELORE_PATH, file.string(), "/G0", "/HN"}, "File Name")) return false;
    main_screen = pty.screen_text();
    pty.send("E");
    if (!pty.wait_for_text("edit File")) return false;
    pty.send("F");
    if (!pty.wait_for_text(kEditKeys)) return false;
    pty.wait_quiet();
    return true;
  }
  void quit(bool answer_prompt) {
    pty.send(kF10);
    if (answer_prompt) {
      pty.wait_for_text("This DISPLAY BLOCK MODIFIED");
      pty.send("W");
    }
    pty.wait_quiet();
    pty.send("X");
    pty.wait_quiet();
    pty.send("\r");
    pty.wait_exit();
  }
};

TEST(EndToEndOpenModes, ViewingHoldsTheFileForReadingAndAChangeForWritingWithALock) {
  E2eFolder folder;
  const std::string data(1000, 'a');
  folder.add_file("sample.bin", data);
  const fs::path file = folder.path / "sample.bin";
  Session s;
  ASSERT_TRUE(s.edit(file)) << s.pty.screen_text();
  EXPECT_EQ(open_mode(s.pty.pid(), file), O_RDONLY);
  EXPECT_TRUE(lock_is_free(file));

  s.pty.send("Z");
  ASSERT_TRUE(s.pty.wait_for_text("│ Zaaa")) << s.pty.screen_text();
  EXPECT_EQ(open_mode(s.pty.pid(), file), O_RDWR) << "a change is pending";
  EXPECT_FALSE(lock_is_free(file));

  s.pty.send("\x1B[6~");  // PgDn: written back
  ASSERT_TRUE(s.pty.wait_for_text("This DISPLAY BLOCK MODIFIED")) << s.pty.screen_text();
  s.pty.send("W");
  ASSERT_TRUE(s.pty.wait_for_text("│    320 │")) << s.pty.screen_text();
  s.pty.wait_quiet();
  EXPECT_EQ(folder.read("sample.bin"), "Z" + data.substr(1));
  EXPECT_EQ(open_mode(s.pty.pid(), file), O_RDONLY) << "nothing is pending any more";
  EXPECT_TRUE(lock_is_free(file));
  s.quit(false);
  EXPECT_EQ(folder.read("sample.bin"), "Z" + data.substr(1));
}

// What the program may not change: the first changed byte says why, and the file stays.
TEST(EndToEndOpenModes, AFileThatMayNotBeChangedSaysSoAtTheFirstChange) {
  struct Case {
    const char* what;
    const char* message;
    bool shown_read_only;  // the panel says "(read-only)"
  } cases[] = {
      {"read-only file", "File is read-only.", true},
      {"read-only mount", "File is read-only.", true},
      {"locked by another program", "File is in use by another program", false},
  };
  const std::string data(1000, 'a');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    E2eFolder folder;
    fs::path file = folder.path / "sample.bin";
    std::unique_ptr<ReadOnlyMount> ro;
    int lock_fd = -1;
    if (std::string(c.what) == "read-only mount") {
      ro = std::make_unique<ReadOnlyMount>(folder.path / "ro", data);
      if (!ro->mounted) {
        std::printf("[ skipped ] %s: cannot mount a read-only tmpfs here (%s; needs root)\n", c.what, ro->why.c_str());
        continue;
      }
      file = ro->root / "sample.bin";
    } else {
      folder.add_file("sample.bin", data);
      if (std::string(c.what) == "read-only file") fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
      if (std::string(c.what) == "locked by another program") {
        lock_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(lock_fd, LOCK_EX | LOCK_NB), 0);
      }
    }
    Session s;
    ASSERT_TRUE(s.edit(file)) << s.pty.screen_text();
    EXPECT_EQ(s.main_screen.find("(read-only)") != std::string::npos, c.shown_read_only) << s.main_screen;
    s.pty.send("Z");
    ASSERT_TRUE(s.pty.wait_for_text(c.message)) << s.pty.screen_text();
    s.pty.send(" ");
    s.pty.wait_quiet();
    EXPECT_NE(s.pty.screen_text().find("│ aaaa"), std::string::npos) << s.pty.screen_text();
    s.quit(false);
    EXPECT_EQ(s.pty.exit_code(), 0);
    std::ifstream in(file, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, data);
    if (lock_fd >= 0) ::close(lock_fd);
  }
}

// A program being viewed can still be run: viewing never makes it busy.
TEST(EndToEndOpenModes, AProgramBeingViewedCanStillBeRun) {
  E2eFolder folder;
  const fs::path tool = folder.path / "tool";
  std::error_code ec;
  fs::copy_file("/bin/true", tool, ec);
  if (ec) GTEST_SKIP() << "no /bin/true to copy: " << ec.message();
  fs::permissions(tool, fs::perms::owner_all);
  Session s;
  ASSERT_TRUE(s.edit(tool)) << s.pty.screen_text();
  EXPECT_EQ(run(tool), 0) << "126 is Text file busy";
  s.quit(false);
}

}  // namespace
}  // namespace bl::test
