#include "setup/data_path.h"

#include "platform/letter_case.h"
#include "screen/ui.h"
#include "document/file_operations.h"

namespace bl {

DataPath::DataPath(Ui& ui, Settings& settings, FileOperations& files)
    : ui_(ui), settings_(settings), files_(files) {}

void DataPath::change_data_path(std::string_view path) {
  Dos& dos = ui_.platform.dos;
  settings_.data_path = path.substr(0, Settings::kDataPathMax);
  // A path of host names may be longer than its DOS form: the platform checks that.
  bool ok = dos.set_current_directory(path) == DosError::none;
  if (ok && path.size() >= 2 && path[1] == ':') {
    const auto letter = static_cast<char>(upper_letter(static_cast<uint8_t>(path[0])));
    if (letter >= 'A' && letter <= 'Z')
      dos.set_current_drive(static_cast<int16_t>(letter - 'A'));
    else
      ok = false;
  }
  if (!ok) {
    files_.show_file_info();
    ui_.messages.show_message(" Unable to find the requested drive-directory. ~");
  }
  settings_.data_path = dos.current_directory().substr(0, Settings::kDataPathMax);
}

}  // namespace bl
