#pragma once
#include <cstdint>

namespace bl {

// What F1 shows: every screen names its help page (and, where it matters, the leaf to
// start at) before it waits for keys. Page 64 means that no help is offered yet.
struct HelpContext {
  int16_t page = 64;
  int16_t leaf = 0;
  void set_help_context(int16_t p) {
    page = p;
    leaf = 0;
  }
  void set_help_leaf(int16_t l) { leaf = l; }
};

}  // namespace bl
