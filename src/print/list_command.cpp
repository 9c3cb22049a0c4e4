#include "print/list_command.h"

#include <unistd.h>

#include <cinttypes>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "print/listing_writer.h"
#include "print/print_listing.h"
#include "display/colour_scheme.h"
#include "options/option_file.h"
#include "options/option_language.h"
#include "options/program_files.h"
#include "options/settings.h"
#include "platform/typed_number.h"

namespace bl {

namespace {

constexpr uint8_t kNotAFile = attr::directory | attr::system | attr::volume;
constexpr uint8_t kAnyFile = attr::read_only | attr::hidden | attr::system | attr::archive;

// Options here only change settings: no file is opened, no path made current.
class ListOptionActions final : public OptionActions {
 public:
  explicit ListOptionActions(Dos& dos) : dos_(dos) {}
  void open_file() override {}
  void change_data_path(std::string_view) override {}
  void monitor_changed() override {}
  std::string start_directory() override { return dos_.current_directory(); }
  std::string program_path() override { return dos_.program_path(); }

 private:
  Dos& dos_;
};

class StreamSink final : public ListingSink {
 public:
  explicit StreamSink(std::FILE* out) : out_(out) {}
  bool write(const char* data, size_t n) override { return std::fwrite(data, 1, n, out_) == n; }

 private:
  std::FILE* out_;
};

// A terminal reads control bytes as commands (a title change, a new font, a query that
// types an answer): there every byte but the line ends is shown as its glyph, in UTF-8,
// as the screen shows it. A file or a pipe gets the listing byte for byte.
class TerminalSink final : public ListingSink {
 public:
  explicit TerminalSink(std::FILE* out) : out_(out) {}
  bool write(const char* data, size_t n) override {
    std::string shown;
    shown.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
      const auto c = static_cast<uint8_t>(data[i]);
      if ((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n')
        shown += static_cast<char>(c);
      else
        shown += cp437_glyph_utf8(c);
    }
    return std::fwrite(shown.data(), 1, shown.size(), out_) == shown.size();
  }

 private:
  std::FILE* out_;
};

struct NeverCancel final : ListingProgress {
  bool after_lines(int64_t) override { return false; }
};

int fail(std::FILE* err, const std::string& what) {
  std::fprintf(err, "bytelore: %s\n", what.c_str());
  return 1;
}

// A name for a message on standard error: control characters (and bytes that are no
// UTF-8) as \xNN, so that a name cannot send commands to the terminal.
std::string shown_name(std::string_view name) {
  std::string out;
  while (!name.empty()) {
    const auto first = static_cast<uint8_t>(name[0]);
    const Utf8Sequence seq =
        first < 0x80 ? Utf8Sequence{Utf8Sequence::valid, 1, first} : decode_utf8(name);
    const bool control = seq.cp < 0x20 || (seq.cp >= 0x7F && seq.cp < 0xA0);
    if (seq.kind == Utf8Sequence::valid && !control) {
      out.append(name.substr(0, seq.length));
    } else {
      char hex[8];
      for (size_t i = 0; i < seq.length; ++i) {
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(name[i]));
        out += hex;
      }
    }
    name.remove_prefix(seq.length);
  }
  return out;
}

}  // namespace

std::optional<ListRequest> parse_list_arguments(const std::vector<std::string>& all, std::string& error) {
  ListRequest request;
  std::vector<std::string> args;
  for (const std::string& a : all) {
    const bool hex_option = a.size() == 3 && a[0] == '/' && (a[1] == 'X' || a[1] == 'x');
    if (a == "--utf8")
      request.style.utf8 = true;
    else if (hex_option && (a[2] == 'Y' || a[2] == 'y'))
      request.style.hex_offsets = true;
    else if (hex_option && (a[2] == 'N' || a[2] == 'n'))
      request.style.hex_offsets = false;
    else
      args.push_back(a);
  }
  if (args.empty() || args.size() > 3) {
    error = "usage: bytelore --list [--utf8] [/XY] FILE [FIRST [LAST]]";
    return std::nullopt;
  }
  request.file = args[0];
  if (args.size() > 1) {
    const std::optional<int64_t> n = parse_typed_number(args[1]);
    if (!n) {
      error = "FIRST is not a number: " + args[1];
      return std::nullopt;
    }
    request.first = *n / kListingLineBytes * kListingLineBytes;
  }
  if (args.size() > 2) {
    const std::optional<int64_t> n = parse_typed_number(args[2]);
    if (!n) {
      error = "LAST is not a number: " + args[2];
      return std::nullopt;
    }
    request.last = *n;
  }
  return request;
}

int run_list_command(Dos& dos, Clock& clock, std::string_view name, const ListRequest& request,
                     std::FILE* out, std::FILE* err) {
  Settings settings;
  std::string no_file;
  ListOptionActions actions(dos);
  OptionLanguage options(settings, no_file, actions);
  ProgramFiles files(dos);
  const ColourScheme colours;
  OptionFile option_file(dos, settings, no_file, colours, files, options);
  option_file.read_option_file();
  if (const std::optional<std::string> blor = dos.getenv("BLOR")) options.parse_options(*blor);

  // The file as the program would show it: its folder's DOS path and its DOS name (an
  // alias for a name DOS cannot hold, one with a backslash among them). An empty name
  // is the folder itself ("DIR/").
  const std::string file = shown_name(request.file);
  if (!dos.lost_start_directory().empty()) return fail(err, file + ": no such folder");
  const std::optional<DosLocation> where = dos.locate_host_path(name.empty() ? "." : name);
  if (where && where->name.empty()) return fail(err, file + ": is a folder, not a file");
  FindState find;
  const DosResult<FindEntry> entry =
      where ? dos.find_first(join_dos_path(where->directory, where->name), kAnyFile, find)
            : DosResult<FindEntry>{DosError::file_not_found};
  if (!entry.ok() || (entry.value.attributes & kNotAFile) != 0) return fail(err, file + ": not a file that can be read");
  const std::string path = join_dos_path(where->directory, entry.value.name);
  const DosResult<int16_t> opened = dos.open(path, OpenMode::read);
  if (!opened.ok()) return fail(err, file + ": cannot be opened");
  const int16_t handle = opened.value;
  const DosResult<int64_t> size = dos.seek(handle, 0, SeekFrom::end);
  const DosResult<FileStamp> stamp = dos.get_stamp(handle);

  ListingHeader header;
  header.path = path;
  header.stamp = stamp.ok() ? stamp.value : FileStamp{};
  header.file_size = size.ok() ? size.value : 0;
  header.now = clock.now();
  header.first = request.first;
  header.last = request.last.value_or(header.file_size);
  const ListingFormatter formatter(
      {settings.print_control_chars != 0, settings.print_start_codes, settings.print_end_codes}, request.style);
  // A --utf8 listing holds glyphs only: it goes as it is, to a terminal too.
  StreamSink stream(out);
  TerminalSink terminal(out);
  const bool to_terminal = !request.style.utf8 && isatty(fileno(out));
  ListingSink& sink = to_terminal ? static_cast<ListingSink&>(terminal) : stream;
  NeverCancel progress;
  const ListingOutcome outcome =
      write_listing(dos, {handle, header.file_size, header.first, header.last}, header, formatter, sink, progress);
  (void)dos.close(handle);  // read only: nothing to write out

  const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
  if (outcome.end == ListingEnd::write_failed || !flushed) return fail(err, "cannot write the listing to standard output");
  if (!size.ok() || outcome.end != ListingEnd::complete)
    return fail(err, file + ": reading failed at offset " + std::to_string(outcome.reached) +
                         "; the listing is incomplete");
  return 0;
}

}  // namespace bl
