#pragma once
#include <memory>
#include <string>

#include "platform/state_files.h"

namespace bl {

// The state folder on the host: `folder` itself, or when empty
// $XDG_STATE_HOME/bytelore (default ~/.local/state/bytelore).
std::unique_ptr<StateFiles> make_posix_state_files(const std::string& folder = {});

// The folder make_posix_state_files uses when none is given.
std::string default_state_folder();

}  // namespace bl
