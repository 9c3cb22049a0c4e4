// Arbitrary bytes as a help file: index it, then measure every page and read every leaf
// the way the viewer does, including the Down rule's offsets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "help/help_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bl::MemoryHelpSource source(std::string_view(reinterpret_cast<const char*>(data), size));
  bl::HelpReader reader(source);
  const bl::HelpPages pages = bl::index_help_pages(reader);
  if (pages.markers > bl::kHelpMarkers || pages.last_page != pages.markers - 2) std::abort();
  for (int page = 0; page <= pages.last_page; ++page) {
    const bl::HelpPageLayout layout = bl::measure_help_page(reader, pages.page_offsets[page]);
    if (layout.last_leaf < 0 || layout.last_leaf >= bl::kHelpLeaves) std::abort();
    if (layout.page_height < 1 || layout.page_height > bl::kHelpLeafLines) std::abort();
    if (layout.title.size() > static_cast<size_t>(bl::kHelpTitleWidth)) std::abort();
    for (int16_t leaf = 0; leaf <= layout.last_leaf; ++leaf) {
      const bl::HelpLeaf read = bl::read_help_leaf(reader, layout.leaf_offsets[leaf]);
      if (read.lines > bl::kHelpLeafLines) std::abort();
      bl::help_leaf_follows(layout, leaf, pages.page_offsets[page + 1]);
    }
  }
  return 0;
}
