#include "platform/host/posix_file_view.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace bl {

namespace {

// The live views, as the SIGBUS handler sees them: [lo, hi) of each mapping, and whether
// a page of it faulted. A slot is free while lo is 0.
struct Slot {
  std::atomic<uintptr_t> lo{0}, hi{0};
  std::atomic<bool> cut{false};
};
constexpr int kSlots = 8;
Slot g_slots[kSlots];
struct sigaction g_previous {};  // the SIGBUS action in place before ours

uintptr_t page_bytes() {
  static const auto bytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return bytes;
}

void on_bus(int, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  const bool fault = info->si_code > 0;  // not sent by a process
  for (Slot& s : g_slots) {
    if (!fault) break;
    const uintptr_t lo = s.lo.load(), hi = s.hi.load();
    if (lo == 0 || at < lo || at >= hi) continue;
    // Zeros in place of the page that is gone: the access is repeated and goes on.
    void* page = reinterpret_cast<void*>(at & ~(page_bytes() - 1));
    if (mmap(page, page_bytes(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      s.cut.store(true);
      return;
    }
    break;
  }
  // Not a view's fault: the action before ours takes it when the access is repeated,
  // or, for a signal sent, at once.
  sigaction(SIGBUS, &g_previous, nullptr);
  if (!fault) raise(SIGBUS);
}

// Ours stays in front of whatever was installed since the last view (the terminal's
// fatal-signal handler, for one), which gets every other fault.
bool guard_installed() {
  struct sigaction current {};
  if (sigaction(SIGBUS, nullptr, &current) != 0) return false;
  if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == on_bus) return true;
  struct sigaction ours {};
  ours.sa_sigaction = on_bus;
  ours.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&ours.sa_mask);
  g_previous = current;
  return sigaction(SIGBUS, &ours, nullptr) == 0;
}

class MappedView final : public FileView {
 public:
  MappedView(void* map, size_t map_bytes, Slot& slot) : map_(map), map_bytes_(map_bytes), slot_(slot) {}
  ~MappedView() override {
    munmap(map_, map_bytes_);
    slot_.lo.store(0);
    slot_.hi.store(0);
  }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;
  bool intact() const override { return !slot_.cut.load(); }

 private:
  void* map_;
  size_t map_bytes_;
  Slot& slot_;
};

}  // namespace

std::unique_ptr<FileView> map_file_view(int fd, int64_t offset, int64_t n) {
  if (fd < 0 || offset < 0 || n <= 0 || !guard_installed()) return nullptr;
  Slot* slot = nullptr;
  for (Slot& s : g_slots)
    if (s.lo.load() == 0) {
      slot = &s;
      break;
    }
  if (slot == nullptr) return nullptr;
  const auto lead = static_cast<int64_t>(static_cast<uintptr_t>(offset) % page_bytes());
  const auto map_bytes = static_cast<size_t>(lead + n);
  void* map = mmap(nullptr, map_bytes, PROT_READ, MAP_SHARED, fd, offset - lead);
  if (map == MAP_FAILED) return nullptr;
  const auto lo = reinterpret_cast<uintptr_t>(map);
  slot->cut.store(false);
  slot->hi.store(lo + map_bytes);
  slot->lo.store(lo);
  std::unique_ptr<MappedView> view(new (std::nothrow) MappedView(map, map_bytes, *slot));
  if (!view) {
    munmap(map, map_bytes);
    slot->lo.store(0);
    return nullptr;
  }
  view->bytes = static_cast<const uint8_t*>(map) + lead;
  view->size = n;
  return view;
}

}  // namespace bl
