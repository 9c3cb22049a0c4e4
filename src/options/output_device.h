#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bl {

// The print outputs in the order "output To" steps through them: LPT1-LPT3, COM1-COM4,
// then the listing file beside the program.
inline constexpr int16_t kOutputDeviceCount = 8;
inline constexpr int16_t kListingFileDevice = 7;

// The name a device is opened under: "LPT1" ... "COM4", or for the listing file the
// program's own path with its last three characters replaced by "PRN". Nothing for a
// number out of range, or a program path too long for an output name.
[[nodiscard]] std::optional<std::string> output_device_name(int16_t device, std::string_view program_path);

}  // namespace bl
