#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/dos.h"

namespace bl {

class Messages;
class OptionFile;

// "save Options" of the setUp and the eXit menu: writes the option file and says in a
// message box how that went.
class SaveOptions {
 public:
  SaveOptions(Messages& messages, OptionFile& option_file);
  void save_options();

  // Called with the option file's path and the identity of the file it replaced after a
  // save put the new file in its place.
  std::function<void(const std::string& path, std::optional<FileId> replaced)> on_replaced;

 private:
  Messages& messages_;
  OptionFile& option_file_;
};

}  // namespace bl
