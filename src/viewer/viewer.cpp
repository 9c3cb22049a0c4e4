/*
 * Wires the page display, both modes and the search operations together around one search state
 * and one cursor.
 */
#include "viewer/viewer.h"

namespace bl {

Viewer::Viewer(Ui& ui, Settings& settings, CurrentFile& file, PageWindow& window, HelpContext& help)
    : page(ui, settings, file, window),
      dialog(ui, settings, search, window, page, help, engine, counter),
      engine(ui, settings, file, search, window, page, dialog),
      counter(ui, settings, file, page, engine, dialog),
      view(ui, file, search, help, page, dialog, engine, counter),
      blocks(ui, settings, file, cursor, window, help, page),
      edit(ui, settings, file, search, cursor, window, help, page, dialog, engine, counter, blocks) {
  // The lambda holds this Viewer's address, which is one reason a copy must not be made.
  page.last_found = [this] { return search.last_found; };
}

}  // namespace bl
