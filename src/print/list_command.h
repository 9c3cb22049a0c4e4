#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dos.h"
#include "print/print_listing.h"

namespace bl {

// `bytelore --list [--utf8] [/XY] FILE [FIRST [LAST]]`: the listing the Print function
// would write to the listing file, to standard output, without the screen.
struct ListRequest {
  std::string file;              // the host path as given
  int64_t first = 0;             // rounded down to a line as the range dialog does
  std::optional<int64_t> last;   // the file's size when not given
  ListingStyle style{};          // --utf8 and /XY (/XN), anywhere among the arguments
};

// The arguments behind "--list". Nothing, with a message in `error`, when they are not
// FILE [FIRST [LAST]] with numbers as typed in a field (decimal, 0x1000, 1000h), beside
// the two flags.
[[nodiscard]] std::optional<ListRequest> parse_list_arguments(const std::vector<std::string>& args, std::string& error);

// Lists the file `name` of the current directory of `dos` (the folder of the host path)
// to out, with the option file and BLOR applied as at start-up. Returns the exit status:
// 0, or 1 after a message on err when the file cannot be read or out cannot be written.
[[nodiscard]] int run_list_command(Dos& dos, Clock& clock, std::string_view name, const ListRequest& request,
                     std::FILE* out, std::FILE* err);

}  // namespace bl
