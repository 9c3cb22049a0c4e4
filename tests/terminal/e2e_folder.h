#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bl::test {

// A temporary folder made the working directory while it lives, so that the program
// starts in it (and finds no option file there); removed with what was put in it.
struct E2eFolder {
  E2eFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "bl-e2e-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path = templ;
    old = std::filesystem::current_path();
    std::filesystem::current_path(path);
  }
  ~E2eFolder() {
    std::error_code ec;
    std::filesystem::current_path(old, ec);
    std::filesystem::remove_all(path, ec);
  }
  E2eFolder(const E2eFolder&) = delete;
  E2eFolder& operator=(const E2eFolder&) = delete;

  void add_file(const std::string& name, const std::string& data) const {
    std::ofstream(path / name, std::ios::binary) << data;
  }

  std::filesystem::path path, old;
};

}  // namespace bl::test
