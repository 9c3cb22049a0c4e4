#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/dos.h"

namespace bl {

// How the DOS view is laid over the host file system.
struct PosixDosConfig {
  // Drive letter -> host directory. C: is "/" unless given; BYTELORE_DRIVES
  // ("D=/home/me;E=/mnt/usb") adds more when read_drive_variable is set.
  std::map<char, std::string> drives;
  bool read_drive_variable = true;
  // Host directory the program starts in (default: the process's working directory).
  std::string start_directory;
  // Host path of the running executable (default: /proc/self/exe).
  std::string program_host_path;
  // The environment; when use_process_environment is set, the process's own.
  std::map<std::string, std::string> environment;
  bool use_process_environment = true;
};

// The DOS services on a POSIX host (files, directories, names, environment, devices),
// with a read/write cache under every handle.
std::unique_ptr<Dos> make_posix_dos(const PosixDosConfig& config);

// Local time, steady milliseconds and a real delay.
class PosixClock final : public Clock {
 public:
  DateTime now() override;
  int64_t seconds() override;
  int ms_to_next_second() override;
  int64_t milliseconds() override;
  void delay_ms(int ms) override;
};

}  // namespace bl
