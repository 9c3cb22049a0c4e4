#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bl {

struct Ui;

// A one-line input field.
struct FieldSpec {
  int16_t x = 1;            // first column; above 78 counts as 78
  int16_t y = 1;            // row; above 25 counts as 25
  int16_t width = 1;        // visible cells
  int16_t max_length = 1;   // most characters the text may hold
  uint8_t attr = 0x0F;
  int16_t restore_all = 0;  // nonzero: the cells under the field are restored on exit
};

// The single-line editor every value is typed in. Returns 0 Enter, 100 Esc (text as on
// entry), 20 Up, 30 Down, n for Fn (2..10). The text is edited in place.
class FieldEditor {
 public:
  explicit FieldEditor(Ui& ui);
  int16_t edit_field(const FieldSpec& field, std::string& text);
  // The same, where Enter ends the edit only on a text `accept` takes: any other text
  // beeps and the field stays open as it is.
  int16_t edit_field(const FieldSpec& field, std::string& text,
                     const std::function<bool(std::string_view)>& accept);
  // A field holding a number (parse_typed_number): Enter on anything else beeps and
  // keeps the field open. On 0 (Enter) `value` is the number typed.
  int16_t edit_number(const FieldSpec& field, std::string& text, int64_t& value);

 private:
  Ui& ui_;
};

}  // namespace bl
