#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace bl::test {

// The open file has one owner folder (owner_folder under src_root). Every line of a .h or
// .cpp outside it that reaches past the owner is reported as "path:line: why":
//   - the file object's handle (file_.handle, file.handle(), current_file().handle ...),
//   - a platform file call whose first argument comes from the file object
//     (dos.read(file_..., dos.set_size(file.x ...),
//   - an assignment to the page validity (loaded_offset = ...).
std::vector<std::string> check_file_owner(const std::filesystem::path& src_root,
                                          const std::string& owner_folder);

}  // namespace bl::test
