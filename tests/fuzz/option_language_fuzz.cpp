// Any option text: never a crash, never a value longer than its field.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "options/option_language.h"

namespace {

// Stands in for the program's side of the options and checks arguments at the moment of each call,
// which the checks after parsing cannot do.
struct CheckingActions : bl::OptionActions {
  void open_file() override {
    // An open must come with a name; 12 characters are the longest 8.3 name, 8 + 1 + 3.
    if (file_name == nullptr || file_name->empty() || file_name->size() > 12) std::abort();
  }
  void change_data_path(std::string_view path) override {
    // A slash must not reach this call, whatever the option text held.
    if (path.size() > bl::OptionLanguage::kValueMax || path.find('/') != std::string_view::npos)
      std::abort();
  }
  void monitor_changed() override {}
  std::string start_directory() override { return "C:\\"; }
  std::string program_path() override { return "C:\\BYTELORE.EXE"; }
  const std::string* file_name = nullptr;
};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bl::Settings settings;
  std::string file_name;
  CheckingActions actions;
  // The same string the parser fills, so open_file sees the name as it stands during the call.
  actions.file_name = &file_name;
  bl::OptionLanguage(settings, file_name, actions)
      .parse_options(std::string_view(reinterpret_cast<const char*>(data), size));

  // Unlike in open_file, an empty name passes here, since the text may name no file.
  check(file_name.size() <= 12);
  check(settings.search_string.size() <= bl::Settings::kSearchMax);
  check(settings.replace_string.size() <= bl::Settings::kSearchMax);
  check(settings.print_start_codes.size() <= bl::Settings::kCodesMax);
  check(settings.print_end_codes.size() <= bl::Settings::kCodesMax);
  check(settings.output_name.size() <= bl::Settings::kOutputNameMax);
  check(settings.output_device >= 0 && settings.output_device <= 7);
  // The mask is checked against a list because values between these, such as 5, must not occur.
  check(settings.monitor_mask == 0 || settings.monitor_mask == 3 || settings.monitor_mask == 7);
  return 0;
}
