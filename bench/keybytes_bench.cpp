// keybytes_bench: how many bytes a program writes to its terminal per key, for one Down
// in the view (a one-line scroll of the hex/ASCII dump) and for one hexadecimal digit
// typed in edit mode; and the program's CPU time per PgDn in the view (from /proc, over
// all the counted keys). The program runs on a pseudo-terminal (80 x 25, xterm-256color,
// UTF-8); after each key the bench reads until the program has been quiet for a while,
// so each key's bytes are counted alone. The first keys (until the screen has settled)
// are not counted. The program's clock redraws its seconds once a second and has no
// switch: a key is sent only well before the next second begins, and a tick that is near
// is waited for and read first, so that no tick is counted as part of a key.
//
//   keybytes_bench [DIR]                  this program (built beside the bench)
//   keybytes_bench --hexedit [DIR]        /usr/bin/hexedit on the same file, for comparison
//   keybytes_bench --dump FILE [DIR]      also write the bytes of each counted key, one
//                                         key a line, to FILE.down and FILE.digit
//
// Figures only; nothing here fails on size or time.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class Pty {
 public:
  bool start(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      std::filesystem::current_path(cwd);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::unsetenv("NO_COLOR");
      ::unsetenv("BLOR");
      // Nothing of the user's own settings or state is read or written.
      ::setenv("HOME", cwd.c_str(), 1);
      ::setenv("XDG_STATE_HOME", (cwd / "state").c_str(), 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      _exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
  }
  ~Pty() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Reads until nothing came for quiet_ms (or timeout_ms in all); returns the bytes read.
  std::string settle(int quiet_ms = 60, int timeout_ms = 5000) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
      struct pollfd p = {master_, POLLIN, 0};
      if (::poll(&p, 1, quiet_ms) <= 0) break;
      char buf[65536];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    all_ += got;
    return got;
  }
  // The key's bytes, then what the program wrote for it.
  std::string key(std::string_view bytes) {
    clear_of_clock_tick();
    send(bytes);
    // Wait for the first byte of the answer, then for quiet.
    struct pollfd p = {master_, POLLIN, 0};
    ::poll(&p, 1, 2000);
    return settle();
  }
  void send(std::string_view bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  // Within kTickMargin of the next second: reads what comes until the clock's redraw
  // after it is over (a key's answer and the quiet after it take far less than the margin).
  void clear_of_clock_tick() {
    using namespace std::chrono;
    constexpr milliseconds kTickMargin{300}, kTickLate{100};
    const auto now = system_clock::now();
    const auto next_second = ceil<seconds>(now + milliseconds(1));
    if (next_second - now > kTickMargin) return;
    const auto until = Clock::now() + (next_second - now) + kTickLate;
    for (auto left = until - Clock::now(); left > milliseconds(0); left = until - Clock::now()) {
      const int ms = static_cast<int>(duration_cast<milliseconds>(left).count()) + 1;
      settle(ms, ms);
    }
    settle(30);
  }
  // The program's CPU time so far, in milliseconds: the scheduler's own count in
  // nanoseconds (/proc/PID/schedstat), not the clock ticks of /proc/PID/stat, which miss
  // the short runs of a key.
  double cpu_ms() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/schedstat");
    long long ns = 0;
    in >> ns;
    return static_cast<double>(ns) / 1e6;
  }
  // xterm sends cursor keys as ESC O x once the program asked for keypad mode.
  bool application_keys() const {
    const size_t on = all_.rfind("\033[?1h"), off = all_.rfind("\033[?1l");
    return on != std::string::npos && (off == std::string::npos || off < on);
  }
  std::string down() const { return application_keys() ? "\033OB" : "\033[B"; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string all_;
};

struct Figure {
  double mean = 0;
  size_t least = 0, most = 0;
  std::string all;  // every counted key's bytes, one key a line
};

Figure count(Pty& pty, int warm, int counted, auto&& next_key) {
  Figure f;
  for (int i = 0; i < warm; ++i) pty.key(next_key(i));
  size_t total = 0;
  for (int i = 0; i < counted; ++i) {
    const std::string got = pty.key(next_key(warm + i));
    total += got.size();
    if (i == 0 || got.size() < f.least) f.least = got.size();
    if (got.size() > f.most) f.most = got.size();
    f.all += got + "\n";
  }
  f.mean = static_cast<double>(total) / counted;
  return f;
}

// CPU milliseconds per PgDn over `counted` keys, after `warm` of them.
double pgdn_cpu(Pty& pty, int warm, int counted) {
  for (int i = 0; i < warm; ++i) pty.key("\033[6~");
  const double before = pty.cpu_ms();
  for (int i = 0; i < counted; ++i) pty.key("\033[6~");
  return (pty.cpu_ms() - before) / counted;
}

void print(const char* what, const Figure& f, int counted) {
  std::printf("%-34s %7.1f bytes per key (least %zu, most %zu, %d keys)\n", what, f.mean, f.least, f.most,
              counted);
}

}  // namespace

int main(int argc, char** argv) {
  bool hexedit = false;
  std::string dump;
  int a = 1;
  for (; a < argc && argv[a][0] == '-'; ++a) {
    if (std::strcmp(argv[a], "--hexedit") == 0) hexedit = true;
    else if (std::strcmp(argv[a], "--dump") == 0 && a + 1 < argc) dump = argv[++a];
  }
  const std::filesystem::path dir = a < argc ? argv[a] : "/tmp/blbench-keys";
  std::filesystem::create_directories(dir);
  {
    std::mt19937 rng(7);
    std::string data(4 << 20, '\0');  // PgDn never reaches the end
    for (char& c : data) c = static_cast<char>(rng());
    std::ofstream(dir / "keys.bin", std::ios::binary) << data;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  constexpr int kWarm = 30, kCounted = 100, kPgDnKeys = 300;
  const char* digits = "0123456789abcdef";
  auto digit = [&](int i) { return std::string(1, digits[(i * 7 + 3) % 16]); };

  Figure down, typed;
  double pgdn_ms = 0;
  if (!hexedit) {
    const std::filesystem::path program = std::filesystem::path(BYTELORE_BUILT_PATH);
    {
      Pty pty;
      if (!pty.start({program.string(), "/Fkeys.bin", "/G0"}, dir)) return 1;
      pty.settle(500, 20000);
      pty.key("V");
      pty.settle(300);
      down = count(pty, kWarm, kCounted, [&](int) { return pty.down(); });
      pgdn_ms = pgdn_cpu(pty, kWarm, kPgDnKeys);
    }
    {
      Pty pty;
      if (!pty.start({program.string(), "/Fkeys.bin", "/G0", "/HY"}, dir)) return 1;
      pty.settle(500, 20000);
      pty.key("E");
      pty.key("F");
      pty.settle(300);
      // Nibbles typed from offset 0: 130 keys stay within the page's first lines.
      typed = count(pty, kWarm, kCounted, digit);
    }
    std::printf("BYTELORE (TERM=xterm-256color, 80 x 25, %s)\n", (dir / "keys.bin").c_str());
  } else {
    if (::access("/usr/bin/hexedit", X_OK) != 0) {
      std::fprintf(stderr, "keybytes_bench: /usr/bin/hexedit is not installed (apt-get install hexedit)\n");
      return 1;
    }
    {
      Pty pty;
      if (!pty.start({"/usr/bin/hexedit", "keys.bin"}, dir)) return 1;
      pty.settle(500, 20000);
      // Down to the bottom row first, so that every counted Down scrolls.
      for (int i = 0; i < 30; ++i) pty.key(pty.down());
      down = count(pty, kWarm, kCounted, [&](int) { return pty.down(); });
      pgdn_ms = pgdn_cpu(pty, kWarm, kPgDnKeys);
    }
    {
      Pty pty;
      if (!pty.start({"/usr/bin/hexedit", "keys.bin"}, dir)) return 1;
      pty.settle(500, 20000);
      typed = count(pty, kWarm, kCounted, digit);
    }
    std::printf("hexedit (TERM=xterm-256color, 80 x 25, %s)\n", (dir / "keys.bin").c_str());
  }
  print("Down in the view (one-line scroll)", down, kCounted);
  print("hexadecimal digit in edit mode", typed, kCounted);
  std::printf("%-34s %7.3f ms of CPU per key (%d keys)\n", "PgDn in the view", pgdn_ms, kPgDnKeys);
  if (!dump.empty()) {
    std::ofstream(dump + ".down", std::ios::binary) << down.all;
    std::ofstream(dump + ".digit", std::ios::binary) << typed.all;
  }
  return 0;
}
