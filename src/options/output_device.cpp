/*
 * Turns an output number into a name, by table for ports and from the program path for the listing
 * file.
 */
#include "options/output_device.h"

#include "options/settings.h"

namespace bl {

std::optional<std::string> output_device_name(int16_t device, std::string_view program_path) {
  static constexpr const char* kPorts[] = {"LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3", "COM4"};
  if (device >= 0 && device < kListingFileDevice) return kPorts[device];
  if (device != kListingFileDevice) return std::nullopt;
  // Below three characters, size() - 3 would wrap; C:\BYTELORE.EXE gives C:\BYTELORE.PRN.
  if (program_path.size() < 3 || program_path.size() > Settings::kOutputNameMax) return std::nullopt;
  std::string name(program_path);
  name.replace(name.size() - 3, 3, "PRN");
  return name;
}

}  // namespace bl
