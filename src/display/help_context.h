#pragma once
#include <cstdint>

namespace bl {

// The help pages, each named after the screen that names it before waiting for keys.
namespace help_page {
inline constexpr int16_t kMainMenu = 2;
inline constexpr int16_t kSetupMenu = 3;         // and the Monitor item, which keeps it
inline constexpr int16_t kDataPath = 4;          // the file selector's drive and folder lists
inline constexpr int16_t kSelectFile = 5;        // the file selector's file list
inline constexpr int16_t kMouseParameters = 7;
inline constexpr int16_t kColourMenu = 8;
inline constexpr int16_t kPrinterCodes = 9;      // setUp's edit Print dialog
inline constexpr int16_t kSaveOptions = 10;
inline constexpr int16_t kViewMode = 11;
inline constexpr int16_t kEditMenu = 12;
inline constexpr int16_t kBackup = 13;
inline constexpr int16_t kEditMode = 14;
inline constexpr int16_t kEditSize = 15;
inline constexpr int16_t kEditDate = 16;
inline constexpr int16_t kEditTime = 17;
inline constexpr int16_t kGlobalModify = 18;
inline constexpr int16_t kPrintMenu = 19;
inline constexpr int16_t kPrintFileExists = 20;  // the listing's output file exists already
inline constexpr int16_t kPrintRange = 21;
inline constexpr int16_t kExitMenu = 22;
inline constexpr int16_t kEraseBackup = 23;
inline constexpr int16_t kQuitting = 26;
inline constexpr int16_t kNone = 64;             // no help offered (during start-up)
}  // namespace help_page

// The first leaf of the search dialog's help, as each caller opens the dialog on its page.
namespace help_leaf {
inline constexpr int16_t kViewSearch = 2;
inline constexpr int16_t kEditSearch = 4;
inline constexpr int16_t kGlobalModifySearch = 0;  // the replace form from Globally modify
inline constexpr int16_t kDriveWindow = 1;         // on help_page::kDataPath
inline constexpr int16_t kDirectoryWalk = 2;       // on help_page::kDataPath
inline constexpr int16_t kMouseParameters = 1;     // on help_page::kMouseParameters
}  // namespace help_leaf

// What F1 shows: every screen names its help page (and, where it matters, the leaf to
// start at) before it waits for keys.
struct HelpContext {
  int16_t page = help_page::kNone;
  int16_t leaf = 0;
  void set_help_context(int16_t p) {
    page = p;
    leaf = 0;
  }
  void set_help_leaf(int16_t l) { leaf = l; }
};

}  // namespace bl
