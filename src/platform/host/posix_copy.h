#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace bl {

// The stand-in for the command interpreter knows one command: "copy SRC DST" with an
// optional ">nul", the word "copy" in any case, the operands DOS paths. Any other line
// (more words, shell characters, other commands) is not a copy command.
struct CopyCommand {
  std::string source;
  std::string target;
};
std::optional<CopyCommand> parse_copy_command(std::string_view line);

// Copies a host file's contents, permission bits and modification time onto target. The
// copy is written to a temporary file beside the target and renamed over it, so a
// failing copy leaves an existing target untouched. A source that is the target itself
// (same path, or same device and inode) is left alone and nothing is copied.
// Returns 0 when the file was copied.
int copy_host_file(const std::string& source, const std::string& target);

}  // namespace bl
