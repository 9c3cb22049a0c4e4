#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "display/colour_scheme.h"

namespace bl {

// Every configurable value of the program, with its start-up defaults. Flags hold 0 for
// No and -1 for Yes. Texts are code page 437 byte strings; the comment gives the most
// characters each may hold (longer values are cut to it when set).
struct Settings {
  int16_t print_control_chars = 0;              // /CC
  std::string print_start_codes;                // /CS, 10
  std::string print_end_codes;                  // /CE, 10
  std::string data_path;                        // /D, 64, full form as C:\WORK
  std::string file_name;                        // /F, 12: the file to open in data_path
  int16_t animation_delay = 25;                 // /G, milliseconds
  int16_t hex_entry = 0;                        // /H
  ColourTable colour_table = kDefaultColourTable;  // /L0../L7
  int16_t monitor_choice = 2;                   // 0 MONO, 1 CGA, 2 EGA+ (/MM /MC /ME /MV)
  int16_t monitor_mask = 7;                     // 0, 3 or 7
  int16_t mickeys_per_pixel_x = 0;              // /MX
  int16_t mickeys_per_pixel_y = 0;              // /MY
  int16_t left_button = 0;                      // /ML
  int16_t button_key_1 = 0;                     // /M1
  int16_t button_key_2 = 0;                     // /M2
  int16_t button_key_4 = 0;                     // /M4
  std::string replace_string;                   // /R, 20
  std::string search_string;                    // /S, 20
  int16_t output_device = 0;                    // /T, 0..7
  std::string output_name = "LPT1";             // 67
  int16_t case_sensitive = 0;                   // /V
  int16_t hex_offsets = 0;                      // /X: offsets on the page shown in hexadecimal

  // The monitor choices and the monitor_mask each one gives.
  static constexpr int16_t kMono = 0, kCga = 1, kEgaPlus = 2;
  static constexpr std::array<int16_t, 3> kMonitorMasks{0, 3, 7};
  // Sets monitor_choice and its mask.
  void choose_monitor(int16_t choice) {
    monitor_choice = choice;
    monitor_mask = kMonitorMasks[static_cast<size_t>(choice)];
  }

  static constexpr size_t kCodesMax = 10;
  static constexpr size_t kDataPathMax = 64;   // the data path, a DOS folder path
  static constexpr size_t kSearchMax = 20;
  static constexpr size_t kOutputNameMax = 67;
};

}  // namespace bl
