#include "options/option_file.h"

#include <algorithm>
#include <array>

#include "platform/lasting_path.h"
#include "options/option_language.h"
#include "options/program_files.h"

namespace bl {

namespace {

constexpr std::string_view kMonitorLetters = "MCV";  // MONO, CGA, EGA+
constexpr size_t kReadChunk = 4096;

std::string yes_no(int16_t flag) { return flag != 0 ? "Y" : "N"; }

// Collects the joined text the way a line reader with a 90-byte buffer does: each piece
// (a line, or 89 characters of a longer one) is appended up to any NUL byte in it, then
// the text loses its trailing control characters, so lines join with nothing between.
class TextJoiner {
 public:
  void add(char c) {
    piece_ += c;
    if (c == '\n' || piece_.size() == OptionFile::kPieceMax) end_piece();
  }
  void end_piece() {
    const std::string_view piece(piece_.data(), std::min(piece_.size(), piece_.find('\0')));
    text_.append(piece.substr(0, OptionFile::kTextMax - text_.size()));
    while (!text_.empty() && static_cast<uint8_t>(text_.back()) < 0x20) text_.pop_back();
    piece_.clear();
  }
  bool full() const { return text_.size() >= OptionFile::kTextMax; }
  const std::string& text() const { return text_; }

 private:
  std::string piece_;
  std::string text_;
};

// The new content of the option file, written through the platform's replacement: the
// file changes only at the commit, and a save that fails (also when a hard error's Abort
// unwinds through it) closes the handle uncommitted, which leaves the file as it was.
class Replacement {
 public:
  explicit Replacement(Dos& dos) : dos_(dos) {}
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (handle_ > 0) static_cast<void>(dos_.close(handle_));
  }
  [[nodiscard]] bool open(const std::string& target) {
    const DosResult<int16_t> opened = dos_.open_replacement(target);
    if (opened.ok()) handle_ = opened.value;
    return opened.ok();
  }
  // All of text, the size cut to it (a file written in place may have been longer), and
  // the write-out at the commit: each result counts as much as the write's.
  [[nodiscard]] bool write_and_commit(std::string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    const DosResult<int32_t> written = dos_.write(handle_, text.data(), length);
    if (!written.ok() || written.value != length) return false;
    if (dos_.set_size(handle_, length) != DosError::none) return false;
    if (dos_.commit_replacement(handle_) != DosError::none) return false;
    handle_ = 0;
    return true;
  }

 private:
  Dos& dos_;
  int16_t handle_ = 0;
};

}  // namespace

OptionFile::OptionFile(Dos& dos, Settings& settings, const std::string& file_name, const ColourScheme& colours,
                       ProgramFiles& files, OptionLanguage& options)
    : dos_(dos), settings_(settings), file_name_(file_name), colours_(colours), files_(files), options_(options) {}

bool OptionFile::read_option_file() {
  if (files_.find_program_file(kName) == 0) return false;
  const DosResult<int16_t> opened = dos_.open(files_.found_path, OpenMode::read);
  if (!opened.ok()) return false;

  TextJoiner joiner;
  std::array<char, kReadChunk> buffer{};
  for (int64_t total = 0; total < kReadMax && !joiner.full();) {
    const DosResult<int32_t> got = dos_.read(opened.value, buffer.data(), kReadChunk);
    if (!got.ok() || got.value <= 0) break;
    for (int32_t i = 0; i < got.value; ++i) joiner.add(buffer[static_cast<size_t>(i)]);
    total += got.value;
  }
  joiner.end_piece();
  // Nothing was written through the handle, so its close has nothing to report.
  static_cast<void>(dos_.close(opened.value));
  options_.parse_options(joiner.text());
  return true;
}

void OptionFile::write_option_line(std::string& text, char letter, char second, std::string_view value) {
  text += '/';
  text += letter;
  if (second != 0) text += second;
  text += value;
  text += "\r\n";
}

void OptionFile::write_options(std::string& text) const {
  const Settings& s = settings_;
  write_option_line(text, 'C', 'C', yes_no(s.print_control_chars));
  write_option_line(text, 'C', 'S', s.print_start_codes);
  write_option_line(text, 'C', 'E', s.print_end_codes);
  write_option_line(text, 'D', 0, lasting_dos_path(dos_, s.data_path));
  const std::string file_path = s.data_path + (s.data_path.size() > 3 ? "\\" : "") + file_name_;
  write_option_line(text, 'F', 0, file_name_.empty() ? file_name_ : lasting_dos_name(dos_, file_path, file_name_));
  write_option_line(text, 'G', 0, std::to_string(s.animation_delay));
  write_option_line(text, 'H', 0, yes_no(s.hex_entry));
  // The colours windows are drawn in: with the MONO choice all eight are 47.
  for (int slot = 0; slot < static_cast<int>(colours_.slots().size()); ++slot)
    write_option_line(text, 'L', static_cast<char>('0' + slot), std::to_string(colours_.slot(slot)));
  const bool known = s.monitor_choice >= Settings::kMono && s.monitor_choice <= Settings::kEgaPlus;
  const size_t monitor = static_cast<size_t>(known ? s.monitor_choice : Settings::kEgaPlus);
  write_option_line(text, 'M', kMonitorLetters[monitor], "");
  write_option_line(text, 'M', 'X', std::to_string(s.mickeys_per_pixel_x));
  write_option_line(text, 'M', 'Y', std::to_string(s.mickeys_per_pixel_y));
  write_option_line(text, 'M', 'L', std::to_string(s.left_button));
  write_option_line(text, 'M', '1', std::to_string(s.button_key_1));
  write_option_line(text, 'M', '2', std::to_string(s.button_key_2));
  write_option_line(text, 'M', '4', std::to_string(s.button_key_4));
  if (!s.replace_string.empty()) write_option_line(text, 'R', 0, escape_option_text(s.replace_string));
  if (!s.search_string.empty()) write_option_line(text, 'S', 0, escape_option_text(s.search_string));
  write_option_line(text, 'T', 0, std::to_string(s.output_device));
  write_option_line(text, 'V', 0, yes_no(s.case_sensitive));
  // Only when set, so that a file written with the other options alone keeps its lines.
  if (s.hex_offsets != 0) write_option_line(text, 'X', 0, yes_no(s.hex_offsets));
}

OptionFile::SaveOutcome OptionFile::write_option_file() {
  SaveOutcome outcome;
  if (files_.find_program_file(kName) != 0) {
    outcome.target = files_.found_path;
  } else if (files_.find_program_file(kProgramName) != 0) {
    outcome.target = files_.found_path;
    outcome.target.replace(outcome.target.size() - kProgramName.size(), kProgramName.size(), kName);
  } else {
    outcome.target = kProgramName;
    return outcome;
  }
  outcome.replaced = dos_.file_id(outcome.target);
  outcome.result = write_file(outcome.target);
  return outcome;
}

// A read-only option file, and anything under its name that is not a plain file, stays
// as it is: the platform refuses to replace it. A failed save (a full disk, a write
// error) leaves the old option file as it was and says so, instead of a truncated file
// and a message that it was updated.
OptionFile::SaveResult OptionFile::write_file(const std::string& target) {
  Replacement replacement(dos_);
  if (!replacement.open(target)) return SaveResult::write_protected;
  std::string text;
  write_options(text);
  if (!replacement.write_and_commit(text)) return SaveResult::write_failed;
  return SaveResult::updated;
}

}  // namespace bl
