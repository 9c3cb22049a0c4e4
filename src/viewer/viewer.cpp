#include "viewer/viewer.h"

namespace bl {

Viewer::Viewer(Ui& ui, Settings& settings, CurrentFile& file, PageWindow& window, HelpContext& help)
    : page(ui, settings, file, window),
      dialog(ui, settings, file, window, page, help, engine, counter),
      engine(ui, settings, file, window, page, dialog),
      counter(ui, settings, file, page, engine, dialog),
      view(ui, file, help, page, dialog, engine, counter),
      blocks(ui, settings, file, window, help, page),
      edit(ui, settings, file, window, help, page, dialog, engine, counter, blocks) {}

}  // namespace bl
