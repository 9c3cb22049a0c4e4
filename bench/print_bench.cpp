// The speed of a listing against xxd, in one run:
//   print_bench [DIR [MIB]]   a file of MIB MiB (100) of random bytes in DIR (/tmp/blprint)
// Times, each the best of three: Print full file to the listing file through the print
// menu (in-memory screen, real clock), the same to a port that is a character device
// (LPT1 as /dev/null, and LPT2 as a pty whose other side a thread reads and drops), the
// --list command to /dev/null, and `xxd FILE > OUT` and `xxd FILE > /dev/null`.
// Everything made in DIR is deleted at the end. Figures only.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "display/help_context.h"
#include "platform/fake/fake_platform.h"
#include "platform/host/posix_dos.h"
#include "print/list_command.h"
#include "print/print_menu.h"
#include "screen/ui.h"
#include "options/settings.h"
#include "document/current_file.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The cost of the real Esc check without a key: one look at the keyboard.
struct KeyboardPoll final : bl::EscapePoll {
  explicit KeyboardPoll(bl::Keyboard& k) : keyboard(k) {}
  bool escape_pressed() override {
    ++calls;
    (void)keyboard.key_waiting(0);
    return false;
  }
  bl::Keyboard& keyboard;
  long calls = 0;
};

template <class F>
double best_of_three(F&& run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto t = SteadyClock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(SteadyClock::now() - t).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/blprint";
  const long mib = argc > 2 ? std::atol(argv[2]) : 100;
  std::filesystem::create_directories(dir);
  {
    std::mt19937_64 rng(3);
    std::ofstream out(dir / "big.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    for (long m = 0; m < mib; ++m) {
      for (size_t i = 0; i < block.size(); i += 8) {
        const uint64_t v = rng();
        std::memcpy(&block[i], &v, 8);
      }
      out << block;
    }
  }
  const std::string file = (dir / "big.bin").string();

  bl::PosixDosConfig config;
  config.drives['C'] = dir.string();
  config.read_drive_variable = false;
  config.start_directory = dir.string();
  config.program_host_path = (dir / "bytelore").string();
  config.use_process_environment = false;
  // A pty for a port: raw, so that the line discipline changes no byte; one end kept open
  // here so that the reader never sees the last close.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  const std::string slave_path = ptsname(master);
  const int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
  termios raw{};
  if (slave < 0 || tcgetattr(slave, &raw) != 0) return 1;
  cfmakeraw(&raw);
  if (tcsetattr(slave, TCSANOW, &raw) != 0) return 1;
  std::atomic<long long> drained{0};
  std::thread reader([&] {
    static char sink[1 << 16];
    for (;;) {
      const ssize_t r = read(master, sink, sizeof sink);
      if (r <= 0) break;
      drained += r;
    }
  });
  config.environment["BYTELORE_LPT1"] = "/dev/null";
  config.environment["BYTELORE_LPT2"] = slave_path;
  std::unique_ptr<bl::Dos> dos = bl::make_posix_dos(config);
  bl::FakeConsole console;
  bl::FakeClock fake_clock;
  bl::ScriptedKeyboard keyboard{fake_clock};
  bl::ScriptedMouse mouse;
  bl::CountingSpeaker speaker;
  bl::PosixClock clock;
  bl::Platform platform{console, keyboard, mouse, *dos, clock, speaker};
  bl::Ui ui(platform);
  bl::Settings settings;
  settings.data_path = "C:\\";
  settings.output_device = 7;
  settings.output_name = "C:\\BYTELORE.PRN";
  bl::CurrentFile current(*dos);
  bl::HelpContext help;
  KeyboardPoll escape(keyboard);
  bl::PrintMenu print(ui, settings, current, help, escape);
  if (current.open("C:\\BIG.BIN", "BIG.BIN") != bl::DosError::none) return 1;

  const double menu_s = best_of_three([&] {
    keyboard.push_char('E');  // Disk File Exists: Erase (from the second run on)
    keyboard.push_char(' ');  // Printing Complete
    print.print_first = 0;
    print.print_last = current.file_size();
    print.print_listing();
    while (keyboard.pending() > 0) keyboard.read_key();
  });
  const int presents = console.present_count;
  const long esc_checks = escape.calls / 3;
  const auto to_port = [&](int16_t device) {
    settings.output_device = device;
    settings.output_name = "LPT" + std::to_string(device + 1);
    const double seconds = best_of_three([&] {
      keyboard.push_char(' ');  // Printing Complete
      print.print_first = 0;
      print.print_last = current.file_size();
      print.print_listing();
      while (keyboard.pending() > 0) keyboard.read_key();
    });
    settings.output_device = 7;
    settings.output_name = "C:\\BYTELORE.PRN";
    return seconds;
  };
  const double null_port_s = to_port(0);
  const long long drained_before = drained;
  const double pty_port_s = to_port(1);
  const long long pty_bytes = drained - drained_before;
  // What the pty takes at best: the same listing written to it by cat.
  const std::string cat_pty = "cat '" + (dir / "bytelore.prn").string() + "' > '" + slave_path + "'";
  const double cat_pty_s = best_of_three([&] {
    if (std::system(cat_pty.c_str()) != 0) std::exit(1);
  });
  const double list_s = best_of_three([&] {
    std::FILE* null = std::fopen("/dev/null", "w");
    bl::ListRequest request{file, 0, std::nullopt};
    if (bl::run_list_command(*dos, clock, "big.bin", request, null, stderr) != 0) std::exit(1);
    std::fclose(null);
  });
  const std::string xxd = "xxd '" + file + "' > '" + (dir / "xxd.out").string() + "'";
  const double xxd_s = best_of_three([&] {
    if (std::system(xxd.c_str()) != 0) std::exit(1);
  });
  const std::string xxd_null = "xxd '" + file + "' > /dev/null";
  const double xxd_null_s = best_of_three([&] {
    if (std::system(xxd_null.c_str()) != 0) std::exit(1);
  });

  const auto listing_bytes = std::filesystem::file_size(dir / "bytelore.prn");
  std::printf("file %ld MiB; listing %.1f MiB\n", mib, listing_bytes / 1048576.0);
  std::printf("Print full file to the listing file: %.3f s (%.2f x xxd), %ld Esc checks, %d screen presents in 3 runs\n",
              menu_s, menu_s / xxd_s, esc_checks, presents);
  std::printf("Print full file to LPT1 = /dev/null:  %.3f s (%.2f x the listing file)\n", null_port_s,
              null_port_s / menu_s);
  std::printf("Print full file to LPT2 = a pty:      %.3f s (%.2f x the listing file), %.1f MiB read from it in 3 runs\n",
              pty_port_s, pty_port_s / menu_s, pty_bytes / 1048576.0);
  std::printf("cat LISTING > the same pty:          %.3f s (the port's print %.2f x this)\n", cat_pty_s,
              pty_port_s / cat_pty_s);
  std::printf("--list to /dev/null:                 %.3f s (%.2f x xxd > OUT, %.2f x xxd > /dev/null)\n", list_s,
              list_s / xxd_s, list_s / xxd_null_s);
  std::printf("xxd FILE > OUT:                      %.3f s\n", xxd_s);
  std::printf("xxd FILE > /dev/null:                %.3f s\n", xxd_null_s);
  current.close();
  close(slave);
  close(master);  // the reader's read ends
  reader.join();
  std::filesystem::remove_all(dir);
  return 0;
}
