#include "setup/data_path.h"

#include "platform/letter_case.h"
#include "screen/messages.h"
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
    // The directory the path stays in may be gone too: then the nearest one left.
    std::string here = dos.current_directory();
    (void)enter_nearest_folder(dos, here);
  }
  settings_.data_path = dos.current_directory().substr(0, Settings::kDataPathMax);
}

void DataPath::keep_existing() {
  Dos& dos = ui_.platform.dos;
  const std::string here = dos.current_directory();
  const bool exists = dos.set_current_directory(settings_.data_path) == DosError::none;
  (void)dos.set_current_directory(here);  // back where it was; it may be gone as well
  if (exists) return;
  std::string path = settings_.data_path;
  if (!enter_nearest_folder(dos, path)) return;
  ui_.messages.show_message(line_with_path(" The data path ", settings_.data_path, " is gone:~") +
                            line_with_path(" it is now ", path, ". ~"));
  change_data_path(path);
}

bool enter_nearest_folder(Dos& dos, std::string& path) {
  for (;;) {
    if (dos.set_current_directory(path) == DosError::none) return true;
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos || path.size() <= 3) return false;
    path.resize(slash == 2 ? 3 : slash);  // "C:\A" goes up to "C:\"
  }
}

std::string folder_gone_message(std::string_view gone, std::string_view now) {
  return line_with_path(" The folder ", gone, " is gone:~") + line_with_path(" now in ", now, ". ~");
}

}  // namespace bl
