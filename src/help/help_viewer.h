#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "help/help_index.h"
#include "display/help_context.h"
#include "display/window_desc.h"
#include "screen/ui.h"
#include "options/program_files.h"

namespace bl {

// The help viewer: finds and indexes BYTELORE.HLP at start-up and shows the page the
// current screen names (its help context) in a framed window, leaf by leaf, when F1 is
// pressed. The help file stays open for the run.
class HelpViewer {
 public:
  HelpViewer(Ui& ui, HelpContext& context, ProgramFiles& files);
  ~HelpViewer();
  HelpViewer(const HelpViewer&) = delete;
  HelpViewer& operator=(const HelpViewer&) = delete;

  // Finds, opens and indexes the help file; without one, says so once and offers no help.
  void load_help_file();
  // The viewer on the context page; returns when the user leaves with Enter or Esc.
  void show_help();

  bool help_present() const { return ui_.keyhelp.help_present(); }
  const HelpPages& pages() const { return pages_; }
  int16_t current_page() const { return current_page_; }
  int16_t current_leaf() const { return current_leaf_; }

 private:
  void prepare_help_page();
  void read_shown_leaf();
  void place_windows();
  void open_frame();
  void draw_leaf_number();
  void help_key_loop();
  void draw_help_scroll_bar();
  void act_on_key(const KeyEvent& key);
  void go_to_page(int page);
  int64_t next_page_offset() const;
  KeyEvent read_help_key();
  void show_missing_message(const std::string& name);

  Ui& ui_;
  HelpContext& context_;
  ProgramFiles& files_;

  int16_t handle_ = 0;
  std::unique_ptr<HelpSource> source_;
  std::unique_ptr<HelpReader> reader_;
  HelpPages pages_;

  int16_t current_page_ = 0;
  int16_t current_leaf_ = 0;
  int16_t prepared_page_ = -1;
  int16_t shown_leaf_ = 0;
  HelpPageLayout layout_;
  std::string leaf_text_;
  bool leaving_ = false;

  WindowDesc frame_window_;
  WindowDesc text_window_;
  std::string frame_title_;
};

}  // namespace bl
