#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bl::test {

// The allowed-dependency table of docs/layers.txt: each line names a target, the files
// it owns (a path under src/ where * stands for any part of one name) and the targets it
// may use, lowest first. A target may include its own headers and those of every target
// it reaches through the table. A top-level folder of src/ stands at the place of its
// lowest target, and its files may include only folders that stand lower: the folders
// tell the dependency story by themselves, without cycles.
struct LayerTable {
  struct Layer {
    std::string name;
    std::string pattern;
    std::vector<std::string> uses;
  };
  std::vector<Layer> layers;
  std::vector<std::string> errors;  // unknown targets, cycles, order, malformed lines

  static LayerTable parse(const std::string& text);
  // The target owning a path under src/ (the most specific pattern wins); "" for none.
  std::string owner(const std::string& path) const;
  // The target itself and everything it reaches.
  std::vector<std::string> reachable(const std::string& name) const;
  // The place of a top-level folder: the line of its lowest target; -1 for none.
  int folder_rank(const std::string& folder) const;
};

// Every `#include "..."` under src_root that the table does not permit or that goes up
// from one top-level folder to another, as "file: includes \"header\" (...why...)";
// files outside every target, and files the build would not compile, are reported too.
std::vector<std::string> check_includes(const LayerTable& table,
                                        const std::filesystem::path& src_root);

}  // namespace bl::test
