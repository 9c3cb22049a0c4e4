// File handles of the POSIX DOS services on real files in a temporary directory.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/posix_dos.h"
#include "platform/host/posix_file_cache.h"
#include "support/test_platform.h"

namespace bl {
namespace {

namespace fs = std::filesystem;

// Each test sets up host files, works on them through DOS paths and handles, and then checks both
// what the handle reports and what the host file holds. Writes may wait in a cache behind the
// handle, so host contents are compared only after a step that writes them out, such as a close, a
// size or stamp change, or a key wait. The fixture gives each of its tests a fresh platform and
// directory; the PosixOpen tests build their own services, because they need other drive mappings
// or device variables. Later tests press on the cache itself, with a random model and with a count
// of the bytes really read.
class PosixFiles : public ::testing::Test {
 protected:
  std::unique_ptr<test::TestPlatform> tp = test::TestPlatform::with_files();
  Dos& dos = tp->dos();
  const test::TempDir& dir = *tp->dir;

  // Reads from the handle's current position and moves it. The result is cut to the count
  // returned, so a default read of a small file gives whatever is left up to its end.
  std::string read_all(int16_t h, int32_t n = 1000) {
    std::string s(static_cast<size_t>(n), '\0');
    auto r = dos.read(h, s.data(), n);
    EXPECT_TRUE(r.ok());
    s.resize(static_cast<size_t>(r.value));
    return s;
  }
  // A failed open is recorded but does not stop the test, since a function that returns a value
  // cannot use ASSERT.
  int16_t open_ok(std::string_view path, OpenMode mode) {
    auto r = dos.open(path, mode);
    EXPECT_TRUE(r.ok()) << path << " error " << static_cast<int>(r.error);
    return r.value;
  }
};

TEST_F(PosixFiles, CreateWriteReopenReadSeek) {
  auto c = dos.create("C:\\DATA.TXT");
  ASSERT_TRUE(c.ok());
  // DOS keeps handles 0 to 4 for the standard devices, so files start at 5.
  EXPECT_GE(c.value, 5);
  ASSERT_EQ(dos.write(c.value, "hello world", 11).value, 11);
  ASSERT_EQ(dos.close(c.value), DosError::none);
  EXPECT_EQ(dir.read("data.txt"), "hello world");  // made under the lower-case name

  const int16_t h = open_ok("data.txt", OpenMode::read_write);
  const int16_t h2 = open_ok("C:\\Data.Txt", OpenMode::read);
  EXPECT_NE(h, h2);
  EXPECT_EQ(dos.seek(h, 0, SeekFrom::end).value, 11);
  // The seek to the end left the position at 11, and 11 - 5 is 6, the start of "world".
  EXPECT_EQ(dos.seek(h, -5, SeekFrom::current).value, 6);
  EXPECT_EQ(read_all(h), "world");  // fewer bytes only at the end
  // A read of nothing succeeds even without a buffer.
  EXPECT_EQ(dos.read(h, nullptr, 0).value, 0);
  EXPECT_EQ(dos.seek(h, 0, SeekFrom::start).value, 0);
  EXPECT_EQ(dos.write(h, "J", 1).value, 1);
  EXPECT_EQ(dos.seek(h, 0, SeekFrom::current).value, 1);
  EXPECT_EQ(dos.close(h), DosError::none);
  // The other handle has not read before this point, and the close of h has written out the "J",
  // so the new first letter must show here.
  EXPECT_EQ(read_all(h2), "Jello world");
  EXPECT_EQ(dos.close(h2), DosError::none);
  EXPECT_EQ(dos.close(h2), DosError::invalid_handle);
  char b;
  EXPECT_EQ(dos.read(h2, &b, 1).error, DosError::invalid_handle);
  EXPECT_EQ(dos.seek(h, -1, SeekFrom::start).error, DosError::invalid_handle);
}

TEST_F(PosixFiles, CreateTruncatesAndReusesAnExistingNameInAnyCase) {
  dir.write("Sub/Notes.TXT", "old contents");
  auto c = dos.create("C:\\SUB\\NOTES.TXT");
  ASSERT_TRUE(c.ok());
  EXPECT_TRUE(dos.write(c.value, "new", 3).ok());
  EXPECT_EQ(dos.close(c.value), DosError::none);
  EXPECT_EQ(dir.read("Sub/Notes.TXT"), "new");
  // On a case-sensitive host a second, lower-case file could appear beside the old one; its
  // absence shows that the existing name was matched.
  EXPECT_FALSE(fs::exists(dir.path() / "Sub" / "notes.txt"));
  EXPECT_TRUE(dos.exists("C:\\SUB\\NOTES.TXT"));
  EXPECT_TRUE(dos.exists("c:\\sub\\notes.txt"));
}

TEST_F(PosixFiles, FailuresAreResultsNotCrashes) {
  dir.write("sub/file.txt", "x");
  struct Case {
    const char* path;
    DosError open_error;
  } cases[] = {
      {"C:\\MISSING.TXT", DosError::file_not_found},
      {"C:\\NODIR\\FILE.TXT", DosError::path_not_found},
      {"C:\\SUB\\FILE.TXT\\X", DosError::path_not_found},  // a file used as a directory
      {"C:\\SUB", DosError::access_denied},                 // a directory is no file
      {"Q:\\FILE.TXT", DosError::path_not_found},           // an unmapped drive
      {"C:\\SUB\\*.TXT", DosError::file_not_found},
      {"", DosError::file_not_found},
  };
  for (const auto& c : cases) {
    auto r = dos.open(c.path, OpenMode::read);
    EXPECT_EQ(r.error, c.open_error) << c.path;
    EXPECT_EQ(r.value, 0) << c.path;
    // The directory case is left out of this check, because access_denied there says nothing about
    // whether the name counts as existing.
    EXPECT_FALSE(c.open_error != DosError::access_denied && dos.exists(c.path)) << c.path;
  }
  EXPECT_EQ(dos.create("C:\\NODIR\\NEW.TXT").error, DosError::path_not_found);
  EXPECT_EQ(dos.create("C:\\BAD NAME.TXT").error, DosError::path_not_found);
  EXPECT_EQ(dos.remove("C:\\MISSING.TXT"), DosError::file_not_found);
  // A directory is refused here as it is by open, and the check below makes sure it is still
  // there.
  EXPECT_EQ(dos.remove("C:\\SUB"), DosError::access_denied);
  EXPECT_TRUE(fs::exists(dir.path() / "sub"));
}

TEST_F(PosixFiles, DirectoryPartOverSixtyFourCharactersFails) {
  // 6 levels of 8 characters: C:\AAAAAAA1\...\AAAAAAA6 is 56 characters, a 7th is 65.
  std::string host, dos_dir = "C:";
  // Each level adds a backslash and 8 characters: 2 + 6 * 9 is 56, and the seventh level makes 65,
  // one over the limit. The host folders all exist, so only the length can explain a failure.
  for (int i = 1; i <= 7; ++i) {
    host += "aaaaaaa" + std::to_string(i) + "/";
    dos_dir += "\\AAAAAAA" + std::to_string(i);
    dir.write(host + "f.txt", "x");
  }
  const std::string ok_dir = dos_dir.substr(0, 56);
  auto h = dos.open(ok_dir + "\\F.TXT", OpenMode::read);
  EXPECT_TRUE(h.ok());
  EXPECT_EQ(dos.close(h.value), DosError::none);
  EXPECT_EQ(dos.set_current_directory(ok_dir), DosError::none);
  EXPECT_EQ(dos.current_directory(), ok_dir);
  EXPECT_EQ(dos.open(dos_dir + "\\F.TXT", OpenMode::read).error, DosError::path_not_found);
  // The limit applies to the full path, not to the text given: the current directory has 56
  // characters and this relative part adds 9.
  EXPECT_EQ(dos.open("AAAAAAA7\\F.TXT", OpenMode::read).error, DosError::path_not_found);
  EXPECT_EQ(dos.set_current_directory(dos_dir), DosError::path_not_found);
  // A refused change must leave the current directory as it was.
  EXPECT_EQ(dos.current_directory(), ok_dir);
  EXPECT_FALSE(dos.exists(dos_dir + "\\F.TXT"));
}

TEST_F(PosixFiles, ReadOnlyByModeBitsIsRefusedForWriting) {
  const auto p = dir.write("ro.txt", "keep");
  // The kernel lets the super-user write in spite of these bits, and this test makes no exception
  // for that user, so the refusal has to follow from the bits themselves.
  chmod(p.c_str(), 0444);
  const int16_t h = open_ok("RO.TXT", OpenMode::read);
  EXPECT_EQ(read_all(h), "keep");
  EXPECT_EQ(dos.close(h), DosError::none);
  EXPECT_EQ(dos.open("RO.TXT", OpenMode::write).error, DosError::access_denied);
  EXPECT_EQ(dos.open("RO.TXT", OpenMode::read_write).error, DosError::access_denied);
  EXPECT_EQ(dos.create("RO.TXT").error, DosError::access_denied);
  // POSIX lets a read-only file be unlinked when its directory is writable, so this refusal needs
  // a check of the file's own mode.
  EXPECT_EQ(dos.remove("RO.TXT"), DosError::access_denied);
  EXPECT_EQ(dir.read("ro.txt"), "keep");
}

// Fifos, sockets and character devices are never opened for reading (a read would block
// or take the typed keys); writing reaches them, as print destinations do. Whole-host
// paths go through a C: that is the host's root.
TEST(PosixOpen, KindsOfFileAndWhatTheyOpenFor) {
  test::TempDir dir;
  const fs::path fifo = dir.path() / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const fs::path sock = dir.path() / "sock";
  const int sfd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address was zeroed and one byte is held back, so the path stays terminated even when it is
  // cut.
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  // Binding is what creates the socket's entry in the directory.
  ASSERT_EQ(bind(sfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const fs::path text = dir.write("plain.txt", "data");

  PosixDosConfig config;
  config.read_drive_variable = false;
  config.use_process_environment = false;
  config.start_directory = dir.path().string();
  const std::unique_ptr<Dos> dos = make_posix_dos(config);
  // Turns a host path into a DOS one: /tmp/x/pipe becomes C:\tmp\x\pipe. This works only because
  // C: stands for the host's root here.
  const auto dos_path = [](const fs::path& host) {
    std::string p = "C:" + host.string();
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  };
  struct Case {
    std::string path;
    OpenMode mode;
    bool opens;
  };
  // Opening a fifo for reading normally blocks until a writer comes, and none does here, so a
  // refusal that came too late would hang the test. The plain file, opened for both reading and
  // writing, shows that the limits follow the kind of file and not the mode.
  const Case cases[] = {
      {dos_path(fifo), OpenMode::read, false},
      {dos_path(fifo), OpenMode::read_write, false},
      {dos_path(sock), OpenMode::read, false},
      {"C:\\DEV\\TTY", OpenMode::read_write, false},
      {"C:\\DEV\\TTY", OpenMode::read, false},
      {"C:\\DEV\\NULL", OpenMode::read, false},
      {"C:\\PROC\\SELF\\FD\\0", OpenMode::read, false},
      {"C:\\DEV\\NULL", OpenMode::write, true},
      {dos_path(text), OpenMode::read_write, true},
      {dos_path(dir.path()), OpenMode::read, false},
  };
  for (const Case& c : cases) {
    const auto r = dos->open(c.path, c.mode);
    EXPECT_EQ(r.ok(), c.opens) << c.path << " mode " << int(c.mode) << " error " << int(r.error);
    if (r.ok()) {
      EXPECT_EQ(dos->close(r.value), DosError::none) << c.path;
    }
  }
  close(sfd);
}

// What a name leads to is known by identity, not by name: a symbolic link, a second hard
// link and a device variable naming the file are the file. A device name is never opened
// for reading, whatever it stands for.
TEST(PosixOpen, IdentityAndDeviceNamesAcrossLinksAndVariables) {
  test::TempDir dir;
  dir.write("plain.txt", "data");
  dir.write("other.txt", "else");
  // The link's target is relative, so it is looked up in the link's own directory.
  fs::create_symlink("plain.txt", dir.path() / "link.txt");
  fs::create_hard_link(dir.path() / "plain.txt", dir.path() / "hard.txt");
  ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0666), 0);
  PosixDosConfig config;
  config.drives['C'] = dir.path().string();
  config.read_drive_variable = false;
  config.use_process_environment = false;
  config.start_directory = dir.path().string();
  // The variables hold host paths, not DOS paths. LPT1 leads to the same file as PLAIN.TXT, and
  // COM1 to a fifo.
  config.environment["BYTELORE_LPT1"] = (dir.path() / "plain.txt").string();
  config.environment["BYTELORE_COM1"] = (dir.path() / "pipe").string();
  const std::unique_ptr<Dos> dos = make_posix_dos(config);
  const auto h = dos->open("C:\\PLAIN.TXT", OpenMode::read);
  ASSERT_TRUE(h.ok());
  const std::optional<FileId> open_file = dos->handle_id(h.value);
  ASSERT_TRUE(open_file.has_value());
  struct Case {
    const char* name;
    bool same;
  };
  for (const Case& c : {Case{"C:\\LINK.TXT", true}, Case{"C:\\HARD.TXT", true}, Case{"LPT1", true},
                        Case{"C:\\OTHER.TXT", false}, Case{"COM1", false}}) {
    // file_id goes by name and needs no open handle. For COM1 it must also come back at once,
    // though nobody holds the other end of the fifo.
    const std::optional<FileId> id = dos->file_id(c.name);
    ASSERT_TRUE(id.has_value()) << c.name;
    EXPECT_EQ(*id == *open_file, c.same) << c.name;
  }
  // LPT1 is refused although the file behind it is readable, and COM2 although this configuration
  // gives it no variable: the device name alone decides.
  for (const char* device : {"LPT1", "COM1", "COM2", "NUL"})
    for (const OpenMode mode : {OpenMode::read, OpenMode::read_write})
      EXPECT_EQ(dos->open(device, mode).error, DosError::access_denied) << device << " mode " << int(mode);
  // The same file is still open for reading through h, and that must not stop the device from
  // being opened for writing.
  const auto printer = dos->open("LPT1", OpenMode::write);
  ASSERT_TRUE(printer.ok());
  EXPECT_EQ(dos->handle_id(printer.value), open_file) << "the variable's file, by its identity";
  EXPECT_EQ(dos->close(printer.value), DosError::none);
  EXPECT_EQ(dos->close(h.value), DosError::none);
}

// A replacement closed without its commit leaves the file and its folder as they were.
TEST_F(PosixFiles, AReplacementNotCommittedChangesNothing) {
  dir.write("keep.cfg", "old text");
  const auto r = dos.open_replacement("C:\\KEEP.CFG");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(dos.write(r.value, "new", 3).value, 3);
  EXPECT_EQ(dos.close(r.value), DosError::none);
  EXPECT_EQ(dir.read("keep.cfg"), "old text");
  std::vector<std::string> names;
  // The whole folder is listed, so a leftover file is caught whatever its name.
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"keep.cfg"}) << "no temporary file is left";
}

// A disk opens for reading with its real size, never for writing.
TEST(PosixOpen, BlockDeviceReadOnlyWithItsSize) {
  std::string device;
  int64_t size = 0;
  // The largest readable one; an empty zram or loop device still shows the rules.
  for (const char* name : {"vda", "sda", "nvme0n1", "zram0", "loop0"}) {
    const std::string host = std::string("/dev/") + name;
    const int fd = ::open(host.c_str(), O_RDONLY);
    // A device that is absent or closed to this user is passed over; both depend on the machine.
    if (fd < 0) continue;
    const int64_t n = lseek(fd, 0, SEEK_END);
    ::close(fd);
    // The first readable device is taken even when its size is 0, and a later one replaces it only
    // if it is larger.
    if (device.empty() || n > size) {
      device = name;
      size = n;
    }
  }
  // Without such a device there is nothing to check, so the test is skipped and not failed.
  if (device.empty()) GTEST_SKIP() << "no readable block device";
  PosixDosConfig config;
  config.read_drive_variable = false;
  config.use_process_environment = false;
  const std::unique_ptr<Dos> dos = make_posix_dos(config);
  const std::string path = "C:\\DEV\\" + device;
  EXPECT_EQ(dos->open(path, OpenMode::read_write).error, DosError::access_denied);
  EXPECT_EQ(dos->open(path, OpenMode::write).error, DosError::access_denied);
  const auto r = dos->open(path, OpenMode::read);
  ASSERT_TRUE(r.ok()) << path;
  // The expected size is the one lseek gave on the host, since stat reports no length for a block
  // device.
  EXPECT_EQ(dos->seek(r.value, 0, SeekFrom::end).value, size);
  char first[16];
  EXPECT_EQ(dos->seek(r.value, 0, SeekFrom::start).value, 0);
  // An empty device must give 0 bytes and no error, which is why the expected count is the smaller
  // of size and 16.
  EXPECT_EQ(dos->read(r.value, first, 16).value, std::min<int64_t>(size, 16));
  EXPECT_EQ(dos->close(r.value), DosError::none);
}

TEST_F(PosixFiles, RenameReplacesInOneStepAndRefusesWhatItMayNotReplace) {
  dir.write("new.tmp", "new");
  dir.write("Keep.Cfg", "old");
  // The target exists under a mixed-case host name, so the rename has to find that name and
  // replace it, and not make keep.cfg beside it.
  ASSERT_EQ(dos.rename("C:\\NEW.TMP", "C:\\KEEP.CFG"), DosError::none);
  EXPECT_EQ(dir.read("Keep.Cfg"), "new") << "the existing host name is kept";
  EXPECT_FALSE(fs::exists(dir.path() / "new.tmp"));
  EXPECT_FALSE(dos.exists("C:\\NEW.TMP")) << "the name tables follow at once";

  dir.write("a.tmp", "a");
  ASSERT_EQ(dos.rename("A.TMP", "FRESH.CFG"), DosError::none);
  EXPECT_EQ(dir.read("fresh.cfg"), "a") << "a new name is made in lower case";

  const auto ro = dir.write("ro.cfg", "keep");
  chmod(ro.c_str(), 0444);
  dir.write("b.tmp", "b");
  fs::create_directories(dir.path() / "sub");
  struct Case {
    const char* from;
    const char* to;
    DosError error;
  };
  const Case refused[] = {
      {"B.TMP", "RO.CFG", DosError::access_denied},
      {"B.TMP", "SUB", DosError::access_denied},
      {"B.TMP", "LPT1", DosError::access_denied},
      {"NONE.TMP", "X.CFG", DosError::file_not_found},
      {"B.TMP", "C:\\NODIR\\X.CFG", DosError::path_not_found},
      {"B.TMP", "NOT A DOS NAME", DosError::path_not_found},
  };
  // B.TMP is the source in five of the six cases, so each refusal must leave it in place for the
  // next one. The reads after the loop confirm that neither it nor the read-only target changed.
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(dos.rename(c.from, c.to), c.error);
  }
  EXPECT_EQ(dir.read("ro.cfg"), "keep");
  EXPECT_EQ(dir.read("b.tmp"), "b");
}

TEST_F(PosixFiles, DirectoryThatCannotBeListedIsNotEmpty) {
  fs::create_directories(dir.path() / "empty");
  fs::create_directories(dir.path() / "gone");
  FindState state;
  // An empty directory gives no_more_files; the errors below must differ from it, or a caller
  // would take a failed listing for an empty one.
  EXPECT_EQ(dos.find_first("C:\\EMPTY\\*.*", 0, state).error, DosError::no_more_files);
  ASSERT_EQ(dos.set_current_directory("C:\\GONE"), DosError::none);
  // The directory goes away on the host while it is still the DOS current directory, so the
  // relative pattern below no longer leads anywhere.
  fs::remove(dir.path() / "gone");
  EXPECT_EQ(dos.find_first("*.*", 0, state).error, DosError::path_not_found);
  // The super-user reads every directory whatever its mode.
  if (geteuid() != 0) {
    chmod((dir.path() / "empty").c_str(), 0);
    EXPECT_EQ(dos.find_first("C:\\EMPTY\\*.*", 0, state).error, DosError::access_denied);
    // The mode is restored so that the temporary directory can be cleared afterwards.
    chmod((dir.path() / "empty").c_str(), 0755);
  }
}

TEST_F(PosixFiles, SetSizeLongerGivesZerosShorterCuts) {
  dir.write("s.bin", "abcdef");
  const int16_t h = open_ok("S.BIN", OpenMode::read_write);
  EXPECT_TRUE(dos.seek(h, 2, SeekFrom::start).ok());
  EXPECT_TRUE(dos.write(h, "XY", 2).ok());  // pending in the cache when the size changes
  // The pending "XY" must land at offset 2 before the file grows: abcdef becomes abXYef, followed
  // by four zeros.
  ASSERT_EQ(dos.set_size(h, 10), DosError::none);
  EXPECT_EQ(dos.seek(h, 0, SeekFrom::end).value, 10);
  EXPECT_TRUE(dos.seek(h, 0, SeekFrom::start).ok());
  // The length is given because a string made from the literal alone would stop at the first zero.
  EXPECT_EQ(read_all(h), std::string("abXYef\0\0\0\0", 10));
  ASSERT_EQ(dos.set_size(h, 3), DosError::none);
  EXPECT_TRUE(dos.seek(h, 0, SeekFrom::start).ok());
  EXPECT_EQ(read_all(h), "abX");
  // A negative size is refused without touching the file, which still reads "abX" after the close.
  EXPECT_EQ(dos.set_size(h, -1), DosError::invalid_function);
  EXPECT_EQ(dos.close(h), DosError::none);
  EXPECT_EQ(dir.read("s.bin"), "abX");

  const int16_t r = open_ok("S.BIN", OpenMode::read);
  EXPECT_NE(dos.set_size(r, 0), DosError::none);  // not through a read-only handle
  EXPECT_EQ(dos.close(r), DosError::none);
  EXPECT_EQ(dir.read("s.bin"), "abX");
}

TEST_F(PosixFiles, StampIsLocalModificationTimeInTwoSecondSteps) {
  const auto p = dir.write("t.txt", "x");
  // A host time of 2024-03-05 14:27:41 local time reads as 14:27:40.
  std::tm tm{};
  tm.tm_year = 124, tm.tm_mon = 2, tm.tm_mday = 5, tm.tm_hour = 14, tm.tm_min = 27, tm.tm_sec = 41;
  // With -1, mktime works out for itself whether daylight saving time applies, so the local hour
  // stays as written.
  tm.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  const int16_t h = open_ok("T.TXT", OpenMode::read_write);
  // The time word holds hours from bit 11, minutes from bit 5 and seconds halved, so 41 is stored
  // as 20 and reads back as 40. The date word holds years since 1980 from bit 9, the month from
  // bit 5, and the day.
  const FileStamp want{static_cast<uint16_t>(14 << 11 | 27 << 5 | 20),
                       static_cast<uint16_t>((2024 - 1980) << 9 | 3 << 5 | 5)};
  EXPECT_EQ(dos.get_stamp(h).value, want);

  // 1999-12-31 23:59:58, set and read back, and seen by the host.
  const FileStamp set{static_cast<uint16_t>(23 << 11 | 59 << 5 | 29),
                      static_cast<uint16_t>((1999 - 1980) << 9 | 12 << 5 | 31)};
  EXPECT_TRUE(dos.write(h, "y", 1).ok());  // a pending write must not move the date afterwards
  ASSERT_EQ(dos.set_stamp(h, set), DosError::none);
  EXPECT_EQ(dos.get_stamp(h).value, set);
  EXPECT_EQ(dos.close(h), DosError::none);
  struct stat st {};
  stat(p.c_str(), &st);
  std::tm back{};
  localtime_r(&st.st_mtim.tv_sec, &back);
  // The host is asked directly, so an error made the same way in set_stamp and get_stamp cannot
  // hide; tm_year counts from 1900.
  EXPECT_EQ(back.tm_year, 99);
  EXPECT_EQ(back.tm_hour, 23);
  EXPECT_EQ(back.tm_sec, 58);
  EXPECT_EQ(dir.read("t.txt"), "y");
}

// A stamp holds what it can: a part the caller left as it read it keeps the file's own
// value, so a date before 1980 survives a change of the time, and the odd second and
// the fraction survive a change of the date.
TEST_F(PosixFiles, AStampChangeKeepsThePartThatWasLeftAsItWas) {
  const auto p = dir.write("old.txt", "x");
  // Sets the file's time on the host in local time, down to the nanosecond, which a DOS stamp
  // cannot express.
  const auto set_host = [&](int year, int mon, int day, int hour, int min, int sec, long nsec) {
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = mon - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = min;
    tm.tm_sec = sec, tm.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&tm), nsec}, {std::mktime(&tm), nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  };
  const auto host = [&] {
    struct stat st {};
    stat(p.c_str(), &st);
    std::tm tm{};
    localtime_r(&st.st_mtim.tv_sec, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%09ld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long>(st.st_mtim.tv_nsec));
    return std::string(buf);
  };
  struct Case {
    const char* what;
    bool new_time, new_date;
    const char* expected;
  };
  // The file starts at 12:34:57.25 in 1975, and its stamp shows 12:34:56 on the first day of 1980.
  // A new time word of 08:00 replaces the time and clears the fraction but keeps the 1975 day. A
  // new date word keeps 57.25 seconds, although the time word itself says 56. With both words
  // unchanged the host time stays exact.
  for (const Case& c : {Case{"the time of a file of 1975", true, false, "1975-06-15 08:00:00.000000000"},
                        Case{"the date of a file with an odd second", false, true, "2001-02-03 12:34:57.250000000"},
                        Case{"nothing", false, false, "1975-06-15 12:34:57.250000000"}}) {
    SCOPED_TRACE(c.what);
    // Each round changes the stamp, so the host time is set again before the file is opened.
    set_host(1975, 6, 15, 12, 34, 57, 250000000);
    const int16_t h = open_ok("OLD.TXT", OpenMode::read_write);
    FileStamp s = dos.get_stamp(h).value;
    EXPECT_EQ(s.date, (0 << 9 | 1 << 5 | 1)) << "shown as 1980-01-01";
    if (c.new_time) s.time = static_cast<uint16_t>(8 << 11);
    if (c.new_date) s.date = static_cast<uint16_t>((2001 - 1980) << 9 | 2 << 5 | 3);
    ASSERT_EQ(dos.set_stamp(h, s), DosError::none);
    EXPECT_EQ(dos.close(h), DosError::none);
    EXPECT_EQ(host(), c.expected);
  }
}

TEST_F(PosixFiles, SparseFileBeyondFourGigabytes) {
  const auto p = dir.write("big.bin", "");
  // 5 GiB is 5368709120, which does not fit in 32 bits, so an offset narrowed anywhere on the way
  // would show up.
  const int64_t size = int64_t{5} << 30;
  // Extending by truncate needs next to no disk space, because the hole takes no blocks and reads
  // as zeros.
  ASSERT_EQ(truncate(p.c_str(), size), 0);
  const int16_t h = open_ok("BIG.BIN", OpenMode::read_write);
  EXPECT_EQ(dos.seek(h, 0, SeekFrom::end).value, size);
  EXPECT_EQ(dos.seek(h, -4, SeekFrom::end).value, size - 4);
  EXPECT_TRUE(dos.write(h, "END!", 4).ok());
  EXPECT_TRUE(dos.seek(h, size - 8, SeekFrom::start).ok());
  // Only 8 bytes remain from here: four from the hole, then the four just written. The other 312
  // asked for are beyond the end.
  EXPECT_EQ(read_all(h, 320), std::string("\0\0\0\0END!", 8));
  FindState fs_state;
  EXPECT_EQ(dos.close(h), DosError::none);
  auto e = dos.find_first("BIG.BIN", 0, fs_state);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(e.value.size, size);
}

TEST_F(PosixFiles, CacheIsCoherentThroughTheHandle) {
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  dir.write("c.bin", data);
  const int16_t h = open_ok("C.BIN", OpenMode::read_write);
  // Interleaved small writes and reads around a window boundary, as the editor does.
  for (int64_t off : {int64_t{0}, int64_t{65530}, int64_t{131000}, int64_t{100}}) {
    EXPECT_TRUE(dos.seek(h, off, SeekFrom::start).ok());
    std::string page = read_all(h, 320);
    // Taking 32 away turns a lower-case letter into its capital. Bytes 100 to 319 are changed
    // twice, so 'A' becomes '!'; the model string takes the same bytes, so the comparison still
    // holds.
    for (char& c : page) c = static_cast<char>(c - 32);
    EXPECT_TRUE(dos.seek(h, off, SeekFrom::start).ok());
    ASSERT_EQ(dos.write(h, page.data(), 320).value, 320);
    for (size_t i = 0; i < 320; ++i) data[static_cast<size_t>(off) + i] = page[i];
    // The read back begins 10 bytes before the write and ends 10 after it, so damage at either
    // edge shows; at offset 0 it can only begin at 0.
    EXPECT_TRUE(dos.seek(h, off - 10 < 0 ? 0 : off - 10, SeekFrom::start).ok());
    EXPECT_EQ(read_all(h, 340), data.substr(static_cast<size_t>(off - 10 < 0 ? 0 : off - 10), 340)) << off;
  }
  // A write beyond the end leaves a gap of zeros; a large write and read bypass the cache.
  EXPECT_TRUE(dos.seek(h, 200010, SeekFrom::start).ok());
  EXPECT_TRUE(dos.write(h, "Z", 1).ok());
  // The file ended at 200000 and the write was at 200010, so 10 zeros come before the "Z".
  data += std::string(10, '\0') + "Z";
  std::string big(100000, 'Q');
  EXPECT_TRUE(dos.seek(h, 50000, SeekFrom::start).ok());
  EXPECT_TRUE(dos.write(h, big.data(), static_cast<int32_t>(big.size())).ok());
  data.replace(50000, big.size(), big);
  EXPECT_TRUE(dos.seek(h, 0, SeekFrom::start).ok());
  // The strings are compared to a bool so that a failure does not print some 200000 characters.
  // The read asks for more than the file holds and must stop at its end.
  EXPECT_EQ(read_all(h, 300000) == data, true);
  // Several writes into one read window, apart and out of order, all reach the file.
  EXPECT_TRUE(dos.seek(h, 0, SeekFrom::start).ok());
  EXPECT_EQ(read_all(h, 320), data.substr(0, 320));
  for (int64_t off : {int64_t{1000}, int64_t{10}, int64_t{5000}}) {
    EXPECT_TRUE(dos.seek(h, off, SeekFrom::start).ok());
    EXPECT_TRUE(dos.write(h, "MARK", 4).ok());
    data.replace(static_cast<size_t>(off), 4, "MARK");
  }
  // Written out at the key wait.
  dos.at_key_wait();
  EXPECT_EQ(dir.read("c.bin") == data, true);
  EXPECT_EQ(dos.close(h), DosError::none);
}

// Random sequences of every handle operation against a plain vector model of the file:
// what the handle reads, and what the file holds at every write-out point, must match.
TEST_F(PosixFiles, CacheMatchesAPlainModelInRandomSequences) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // The seed fixes the sequence, and the failure messages give it with the trace of steps, so a
    // failing run can be repeated.
    std::mt19937 rng(seed);
    // Both ends are included, and lo must not be above hi; the callers below clamp their ranges to
    // keep that so.
    auto pick = [&](int64_t lo, int64_t hi) {
      return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    std::vector<uint8_t> model(static_cast<size_t>(pick(0, 200000)));
    for (uint8_t& b : model) b = static_cast<uint8_t>(rng());
    dir.write("m.bin", std::string(model.begin(), model.end()));
    int16_t h = open_ok("M.BIN", OpenMode::read_write);
    // The test keeps its own copy of the handle's position, so that seeks from the current
    // position and short reads can be checked too.
    int64_t pos = 0;
    int64_t last_write = 0, last_write_end = 0;  // the range the last write covered
    std::string trace;
    // An ASSERT inside a lambda leaves only the lambda, so the loop looks at HasFatalFailure after
    // each step to end the test.
    auto check_disk = [&](const char* when) {
      const std::string disk = dir.read("m.bin");
      ASSERT_TRUE(disk == std::string(model.begin(), model.end()))
          << "seed " << seed << " after " << when << ": disk " << disk.size() << " model "
          << model.size() << trace;
    };
    for (int step = 0; step < 400; ++step) {
      const int64_t size = static_cast<int64_t>(model.size());
      // Lengths mostly of the page size and around it, now and then of any size up to
      // several cache windows.
      auto length = [&] { return pick(0, 9) == 0 ? pick(700, 4 * 65536 + 100) : pick(0, 700); };
      switch (pick(0, 9)) {
        case 0:
        case 1: {  // seek: near the position, anywhere, from the end, into the last write
          const int kind = static_cast<int>(pick(0, 4));
          // Kind 0 moves near the position, 1 goes anywhere up to 1000 past the end, 4 returns
          // into the last write, and 2 and 3 land within 5000 bytes of the end. The inner max
          // keeps the range of kind 4 valid when the last write was empty or there was none.
          const int64_t target = kind == 0 ? std::max<int64_t>(0, pos + pick(-400, 400))
                               : kind == 1 ? pick(0, size + 1000)
                               : kind == 4 ? pick(last_write, std::max(last_write, last_write_end - 1))
                                           : size - pick(0, std::min<int64_t>(size, 5000));
          // The same target is reached by three ways of counting: kind 2 from the end, 3 from the
          // current position, the others from the start.
          auto r = kind == 2 ? dos.seek(h, target - size, SeekFrom::end)
                             : kind == 3 ? dos.seek(h, target - pos, SeekFrom::current)
                                         : dos.seek(h, target, SeekFrom::start);
          trace += " seek" + std::to_string(target);
          ASSERT_EQ(r.value, target) << "seed " << seed << trace;
          pos = target;
          break;
        }
        case 2:
        case 3:
        case 4: {  // read
          const int32_t n = static_cast<int32_t>(length());
          // The extra byte keeps the buffer from being empty when n is 0.
          std::vector<uint8_t> got(static_cast<size_t>(n) + 1);
          auto r = dos.read(h, got.data(), n);
          // With size 1000 and position 900, a read of 700 must give 100; with the position past
          // the end the clamp gives 0.
          const int64_t want = std::clamp<int64_t>(size - pos, 0, n);
          trace += " read" + std::to_string(n);
          ASSERT_TRUE(r.ok());
          ASSERT_EQ(r.value, want) << "seed " << seed << trace;
          ASSERT_TRUE(std::equal(got.begin(), got.begin() + want, model.begin() + pos))
              << "seed " << seed << trace;
          pos += want;
          break;
        }
        case 5:
        case 6: {  // write, filling any gap before it with zeros
          const int32_t n = static_cast<int32_t>(length());
          std::vector<uint8_t> data(static_cast<size_t>(n));
          for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
          trace += " write" + std::to_string(n);
          ASSERT_EQ(dos.write(h, data.data(), n).value, n) << "seed " << seed << trace;
          // A write of nothing leaves the size alone, even with the position past the end.
          // Otherwise, with size 100, position 150 and 10 bytes, the model grows to 160 and bytes
          // 100 to 149 are zeros.
          if (n > 0) {
            if (pos + n > size) model.resize(static_cast<size_t>(pos + n), 0);
            std::copy(data.begin(), data.end(), model.begin() + pos);
          }
          last_write = pos;
          last_write_end = pos + n;
          pos += n;
          break;
        }
        case 7: {  // size change
          const int64_t to = pick(0, 220000);
          trace += " size" + std::to_string(to);
          // The position is left where it was, so after a cut it may lie past the end, and the
          // next steps have to cope with that.
          ASSERT_EQ(dos.set_size(h, to), DosError::none);
          model.resize(static_cast<size_t>(to), 0);
          check_disk("set_size");
          break;
        }
        case 8: {  // stamp, key wait, or close and reopen
          const int kind = static_cast<int>(pick(0, 2));
          if (kind == 0) {
            trace += " stamp";
            ASSERT_EQ(dos.set_stamp(h, FileStamp{0x6000, 0x5A21}), DosError::none);
            check_disk("set_stamp");
            EXPECT_EQ(dos.get_stamp(h).value, (FileStamp{0x6000, 0x5A21})) << "seed " << seed << trace;
          } else if (kind == 1) {
            trace += " keywait";
            dos.at_key_wait();
            check_disk("at_key_wait");
          } else {
            trace += " reopen";
            ASSERT_EQ(dos.close(h), DosError::none);
            check_disk("close");
            h = open_ok("M.BIN", OpenMode::read_write);
            // A new handle starts at 0. The range of the last write is kept, so later seeks can
            // still go back to it through the fresh cache.
            pos = 0;
          }
          break;
        }
        default: {  // the size as find-first reports it
          FindState state;
          // Nothing is written out before this call, so the size reported must already count bytes
          // still waiting in the handle's cache.
          auto e = dos.find_first("M.BIN", 0, state);
          trace += " find";
          ASSERT_TRUE(e.ok());
          ASSERT_EQ(e.value.size, size) << "seed " << seed << trace;
          break;
        }
      }
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(dos.close(h), DosError::none);
    check_disk("the last close");
  }
}

TEST_F(PosixFiles, ChangesByAnotherProgramAreSeenAfterTheKeyWait) {
  dir.write("o.txt", "0123456789");
  const int16_t h = open_ok("O.TXT", OpenMode::read);
  EXPECT_EQ(read_all(h, 4), "0123");
  // The first read may have left the old bytes in the handle's window, so the key wait is what
  // makes the new ones visible.
  dir.write("o.txt", "abcdefghij");  // rewritten in place by someone else
  dos.at_key_wait();
  EXPECT_TRUE(dos.seek(h, 0, SeekFrom::start).ok());
  EXPECT_EQ(read_all(h, 4), "abcd");

  // Shrunk: reads stop at the new end.
  ASSERT_EQ(truncate((dir.path() / "o.txt").c_str(), 6), 0);
  dos.at_key_wait();
  EXPECT_TRUE(dos.seek(h, 4, SeekFrom::start).ok());
  // The file now holds "abcdef", so two bytes are left from offset 4. The next read gives an empty
  // result and not an error.
  EXPECT_EQ(read_all(h, 320), "ef");
  EXPECT_EQ(read_all(h, 320), "");
  EXPECT_EQ(dos.seek(h, 0, SeekFrom::end).value, 6);

  // Vanished: the handle still reads what it can, and nothing crashes.
  fs::remove(dir.path() / "o.txt");
  dos.at_key_wait();
  EXPECT_TRUE(dos.seek(h, 0, SeekFrom::start).ok());
  // Only an upper bound is checked: the open handle may still reach the removed file's 6 bytes,
  // but must not invent more.
  EXPECT_LE(read_all(h, 320).size(), 6u);
  EXPECT_EQ(dos.close(h), DosError::none);
  EXPECT_FALSE(dos.exists("O.TXT"));
}

// Bytes this process has read from the kernel so far.
int64_t bytes_read_by_process() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

TEST_F(PosixFiles, AnUnchangedFileKeepsItsWindowAcrossKeyWaitsAChangedOneIsReadAfresh) {
  std::string data(200000, '.');
  for (size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<char>('a' + i % 26);
  dir.write("k.bin", data);
  const fs::path host = dir.path() / "k.bin";
  // The file is made a day old so that a later change is sure to give it a different modification
  // time.
  fs::last_write_time(host, fs::last_write_time(host) - std::chrono::hours(24));  // long settled
  const int16_t h = open_ok("K.BIN", OpenMode::read);
  EXPECT_EQ(read_all(h, 320), data.substr(0, 320));

  // Unchanged: the next page comes from the window kept, with no read of the file.
  dos.at_key_wait();
  const int64_t before = bytes_read_by_process();
  ASSERT_GE(before, 0) << "no /proc/self/io";
  EXPECT_EQ(read_all(h, 320), data.substr(320, 320));
  // Reading the counter adds a little to it, so a small allowance is made; filling the window
  // again would go far over it.
  EXPECT_LT(bytes_read_by_process() - before, 4096);

  // Changed in place by another program (same size): read afresh after the key wait.
  const int fd = ::open(host.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // Two reads of 320 bytes have moved the handle to 640, so the change lies at the very start of
  // the next page, inside the range the window held.
  ASSERT_EQ(::pwrite(fd, "CHANGED", 7, 640), 7);
  ::close(fd);
  dos.at_key_wait();
  // The 7 changed bytes and the 313 old ones that follow, from 647 on, make up the 320 asked for.
  EXPECT_EQ(read_all(h, 320), "CHANGED" + data.substr(647, 313));

  // Modified moments before it was read: never trusted to be told apart by its times.
  dir.write("fresh.bin", data);
  const int16_t f = open_ok("FRESH.BIN", OpenMode::read);
  EXPECT_EQ(read_all(f, 320), data.substr(0, 320));
  dos.at_key_wait();
  const int64_t fresh_before = bytes_read_by_process();
  EXPECT_EQ(read_all(f, 320), data.substr(320, 320));
  // The text alone would be the same from a kept window, so the byte count is what shows that a
  // full window was read again.
  EXPECT_GE(bytes_read_by_process() - fresh_before, CachedFile::kCacheSize);
  EXPECT_EQ(dos.close(f), DosError::none);
  EXPECT_EQ(dos.close(h), DosError::none);
}

TEST_F(PosixFiles, HandlesStartAtFiveAndAreReused) {
  dir.write("a.txt", "a");
  const int16_t a = open_ok("A.TXT", OpenMode::read);
  const int16_t b = open_ok("A.TXT", OpenMode::read);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(dos.close(a), DosError::none);
  // 6 is still open, so getting 5 again shows that the lowest free number is given out, not the
  // next one up.
  EXPECT_EQ(open_ok("A.TXT", OpenMode::read), 5);
}

}  // namespace
}  // namespace bl
