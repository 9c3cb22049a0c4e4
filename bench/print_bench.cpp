// The speed of a listing against xxd, in one run:
//   print_bench [DIR [MIB]]   a file of MIB MiB (100) of random bytes in DIR (/tmp/blprint)
// Times, each the best of three: Print full file to the listing file through the print
// menu (in-memory screen, real clock), the --list command to /dev/null, and
// `xxd FILE > OUT`. Everything made in DIR is deleted at the end. Figures only.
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
  const double list_s = best_of_three([&] {
    std::FILE* null = std::fopen("/dev/null", "w");
    bl::ListRequest request{file, 0, std::nullopt};
    if (bl::run_list_command(*dos, clock, "BIG.BIN", request, null, stderr) != 0) std::exit(1);
    std::fclose(null);
  });
  const std::string xxd = "xxd '" + file + "' > '" + (dir / "xxd.out").string() + "'";
  const double xxd_s = best_of_three([&] {
    if (std::system(xxd.c_str()) != 0) std::exit(1);
  });

  const auto listing_bytes = std::filesystem::file_size(dir / "bytelore.prn");
  std::printf("file %ld MiB; listing %.1f MiB\n", mib, listing_bytes / 1048576.0);
  std::printf("Print full file to the listing file: %.3f s (%.2f x xxd), %ld Esc checks, %d screen presents in 3 runs\n",
              menu_s, menu_s / xxd_s, escape.calls / 3, presents);
  std::printf("--list to /dev/null:                 %.3f s (%.2f x xxd)\n", list_s, list_s / xxd_s);
  std::printf("xxd FILE > OUT:                      %.3f s\n", xxd_s);
  current.close();
  std::filesystem::remove_all(dir);
  return 0;
}
