#pragma once
#include <memory>

#include "screen/ui.h"
#include "support/test_platform.h"
#include "document/file_operations.h"

namespace bl::test {

// FileOperations on real files: C:\ is a fresh temporary directory and the data path;
// key waits do not idle. The base of the fixtures that open, close and pick files.
struct FileOperationsParts {
  FileOperationsParts() {
    settings.data_path = "C:\\";
    tp->keyboard.idle_limit_ms = 0;
    file.set_journal_setup(JournalSetup{tp->state_files.get(), {}, {}, {}});
  }

  std::unique_ptr<TestPlatform> tp = TestPlatform::with_files();
  Ui ui{tp->platform()};
  Settings settings;
  CurrentFile file{ui.platform.dos};
  PageWindow page_window;
  ScreenBackground background;
  FileOperations files{ui, settings, file, page_window, background};
};

}  // namespace bl::test
