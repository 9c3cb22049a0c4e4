// A journal names its file for the start that repairs it: by the host's own names, since an
// alias names whichever entry holds it when the folder is read again.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/file_journal.h"
#include "document/journal_repair.h"
#include "platform/host/posix_dos.h"
#include "platform/host/posix_state_files.h"
#include "platform/lasting_path.h"
#include "support/test_platform.h"

namespace bl {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<Dos> dos_on(const test::TempDir& dir) {
  PosixDosConfig config;
  config.drives['C'] = dir.path().string();
  config.read_drive_variable = false;
  config.start_directory = dir.path().string();
  config.use_process_environment = false;
  return make_posix_dos(config);  // a fresh one reads the folders afresh, as a new run does
}

TEST(LastingPath, AliasesBecomeHostNamesAndOtherPartsStay) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "Long Folder Name" / "SUB");
  dir.write("Long Folder Name/SUB/A Long File.bin", "x");
  const std::unique_ptr<Dos> dos = dos_on(dir);
  EXPECT_EQ(lasting_dos_path(*dos, "C:\\LONGFO~1\\SUB\\ALONGF~1.BIN"), "C:\\Long Folder Name\\SUB\\A Long File.bin");
  EXPECT_EQ(lasting_dos_path(*dos, "C:\\LONGFO~1\\SUB"), "C:\\Long Folder Name\\SUB");
  EXPECT_EQ(lasting_dos_path(*dos, "C:\\NOSUCH~1\\X.BIN"), "C:\\NOSUCH~1\\X.BIN");
  EXPECT_EQ(lasting_dos_path(*dos, "A.BIN"), "A.BIN");
}

// A change cut short in a file under an alias; before the next start a folder that sorts
// first takes the alias. The start still repairs the right file.
TEST(LastingPath, AnInterruptedChangeIsRepairedAfterItsFoldersAliasMoved) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "bl-e2e-kill-m");
  const std::string data(5000, 'a');
  dir.write("bl-e2e-kill-m/big.bin", data);
  const std::unique_ptr<StateFiles> store = make_posix_state_files((dir.path() / "state").string());
  ASSERT_TRUE(store->ready());
  JournalLimits limits;
  limits.batch_bytes = 1000;  // the first bytes reach the file before the change ends
  {
    const std::unique_ptr<Dos> dos = dos_on(dir);
    const DosResult<int16_t> h = dos->open("C:\\BL-E2E~1\\BIG.BIN", OpenMode::read_write);
    ASSERT_TRUE(h.ok());
    int16_t handle = h.value;
    FileJournal file(*dos, handle);
    JournalSetup setup;
    setup.state = store.get();
    setup.limits = limits;
    file.set_setup(setup);
    ASSERT_EQ(file.open("C:\\BL-E2E~1\\BIG.BIN"), FileJournal::Opened::journalled);
    ASSERT_EQ(file.journal()->begin_overwrite("Search and Replace"), ChangeOutcome::done);
    const std::string x(3000, 'x');
    ASSERT_TRUE(file.journal()->overwrite(0, reinterpret_cast<const uint8_t*>(x.data()), 3000));
    (void)dos->commit(handle);
    (void)dos->close(handle);
  }  // gone without its end
  ASSERT_NE(dir.read("bl-e2e-kill-m/big.bin"), data);
  fs::create_directories(dir.path() / "bl-e2e-kill-a");  // now BL-E2E~1
  dir.write("bl-e2e-kill-a/big.bin", "another file");

  const std::unique_ptr<Dos> dos = dos_on(dir);
  const std::vector<StartRepair> repairs = repair_journals(*store, *dos, limits);
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].report.what, RepairReport::What::restored_before);
  EXPECT_EQ(dir.read("bl-e2e-kill-m/big.bin"), data);
  EXPECT_EQ(dir.read("bl-e2e-kill-a/big.bin"), "another file");
}

}  // namespace
}  // namespace bl
