// The real program on the real terminal and files, with one addition for the end-to-end
// tests of failed writes: Ctrl+W appends 5000 bytes to the DOS file or device named by
// BYTELORE_PROBE_TARGET and closes it, as a menu that writes would (none does yet).
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/host/posix_dos.h"
#include "platform/host/terminal.h"
#include "shell/program.h"

namespace {

constexpr int kTrigger = 0x17;  // Ctrl+W
constexpr int32_t kBytes = 5000;

struct WritingKeyboard final : bl::Keyboard {
  explicit WritingKeyboard(bl::Keyboard& k) : keys(k) {}
  bool key_waiting(int timeout_ms) override { return keys.key_waiting(timeout_ms); }
  bl::KeyEvent read_key() override {
    const bl::KeyEvent k = keys.read_key();
    if (k.char_code == kTrigger && write) write();
    return k;
  }
  bl::Keyboard& keys;
  std::function<void()> write;
};

// The result of every call is left to the prompt: this is what the test looks at.
void append(bl::Dos& dos, const std::string& target) {
  const auto h = dos.open(target, bl::OpenMode::write);
  if (!h.ok()) return;
  const std::string bytes(kBytes, 'N');
  if (!dos.is_device(h.value)) (void)dos.seek(h.value, 0, bl::SeekFrom::end);
  (void)dos.write(h.value, bytes.data(), kBytes);
  (void)dos.close(h.value);
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<bl::TerminalBackEnd> terminal = bl::open_terminal();
  if (!terminal) return 1;
  std::unique_ptr<bl::Dos> dos = bl::make_posix_dos(bl::PosixDosConfig{});
  bl::PosixClock clock;
  WritingKeyboard keyboard(terminal->keyboard());
  const char* target = std::getenv("BYTELORE_PROBE_TARGET");
  keyboard.write = [&] { append(*dos, target != nullptr ? target : "LPT1"); };
  bl::Platform platform{terminal->console(), keyboard, terminal->mouse(), *dos, clock, terminal->speaker()};
  int status = 0;
  {
    bl::Program program(platform);
    status = program.run(argc, argv);
  }
  terminal->restore();
  return status;
}
