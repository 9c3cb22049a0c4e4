#include "platform/host/posix_dos_names.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace bl {

bool is_dos_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view specials = "!#$%&'()-@^_`{}~";
  return specials.find(c) != std::string_view::npos;
}

bool is_valid_83(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;  // "NAME." is not a host 8.3 name
  return std::all_of(base.begin(), base.end(), is_dos_name_char) &&
         std::all_of(ext.begin(), ext.end(), is_dos_name_char);
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_device_name(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  const std::string base = upper_ascii(name.substr(0, name.find('.')));
  static const std::set<std::string, std::less<>> devices = {
      "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  return devices.count(base) != 0;
}

namespace {

// Copies the characters of one part of a mask or name into an FCB field of `width`.
void fill_fcb_field(std::string_view part, size_t width, std::string& out) {
  size_t n = 0;
  for (char c : part) {
    if (n == width) break;
    if (c == '*') {
      while (n < width) out += '?', ++n;
      break;
    }
    out += c;
    ++n;
  }
  while (n < width) out += ' ', ++n;
}

}  // namespace

std::string fcb_form(std::string_view name) {
  std::string out;
  // "." and ".." are their own names; the dot there separates nothing.
  if (name == "." || name == "..") {
    fill_fcb_field(name, 8, out);
    fill_fcb_field({}, 3, out);
    return out;
  }
  const size_t dot = name.find('.');
  fill_fcb_field(upper_ascii(name.substr(0, dot)), 8, out);
  fill_fcb_field(dot == std::string_view::npos ? std::string{} : upper_ascii(name.substr(dot + 1)), 3, out);
  return out;
}

bool dos_mask_match(std::string_view mask, std::string_view dos_name) {
  const std::string m = fcb_form(mask);
  const std::string n = fcb_form(dos_name);
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i] != '?' && m[i] != n[i]) return false;
  return true;
}

namespace {

// The upper-cased DOS characters of a host name part, at most `max`: blanks and dots
// dropped, other forbidden characters and each non-ASCII character (one UTF-8 sequence)
// turned into "_".
std::string alias_chars(std::string_view part, size_t max) {
  std::string out;
  for (char c : part) {
    if (out.size() == max) break;
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      if ((b & 0xC0) != 0x80) out += '_';
    } else if (c == ' ' || c == '.') {
      continue;
    } else {
      out += is_dos_name_char(c) ? static_cast<char>(upper_letter(static_cast<uint8_t>(c))) : '_';
    }
  }
  return out;
}

struct AliasParts {
  std::string base;  // at most 6 characters, never empty
  std::string ext;   // at most 3 characters
};

AliasParts alias_parts(std::string_view host) {
  const size_t first = host.find_first_not_of('.');
  const std::string_view rest = first == std::string_view::npos ? std::string_view{} : host.substr(first);
  const size_t dot = rest.rfind('.');
  std::string base = alias_chars(rest.substr(0, dot), 6);
  if (base.empty()) base.push_back('_');
  std::string ext = dot == std::string_view::npos ? std::string() : alias_chars(rest.substr(dot + 1), 3);
  return {std::move(base), std::move(ext)};
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + string here.
std::string alias_name(const AliasParts& parts, unsigned n) {
  const std::string number = std::to_string(n);
  std::string name = parts.base.substr(0, 8 - std::min<size_t>(8, number.size() + 1));
  name.append(1, '~').append(number);
  if (!parts.ext.empty()) name.append(1, '.').append(parts.ext);
  return name;
}

// What the alias keeps of the base and the extension once the number is cut in.
std::string alias_stem(const AliasParts& parts, unsigned n) {
  const size_t suffix = 1 + std::to_string(n).size();
  return parts.base.substr(0, 8 - std::min<size_t>(8, suffix)) + "." + parts.ext;
}

}  // namespace

std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names,
                                          const std::set<std::string>& reserved,
                                          const std::map<std::string, std::string>& previous) {
  std::vector<size_t> order(host_names.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> dos(host_names.size());
  std::unordered_set<std::string> used(reserved.begin(), reserved.end());
  used.reserve(host_names.size() + reserved.size());
  // Plain names first, so that an alias never takes the name of a real 8.3 file. Of
  // case-insensitive twins the one that sorts first keeps the plain name.
  for (size_t i : order) {
    const std::string& host = host_names[i];
    if (!is_valid_83(host) || is_device_name(host)) continue;
    std::string upper = upper_ascii(host);
    if (used.insert(upper).second) dos[i] = std::move(upper);
  }
  // Aliases given before stay with their names while they are free.
  for (size_t i : order) {
    if (!dos[i].empty()) continue;
    const auto kept = previous.find(host_names[i]);
    if (kept != previous.end() && used.insert(kept->second).second) dos[i] = kept->second;
  }
  // Then new aliases, numbered per base and extension in host-name order. Bases that
  // share their first characters meet once the number leaves room for fewer of them
  // (FILE10~1000 and FILE12~1000 are both FIL~1000): a taken name then skips past the
  // highest number its cut stem has given, instead of trying every number in between,
  // which made a directory of 100 000 such names take seconds.
  std::map<std::string, unsigned> next_number;
  std::unordered_map<std::string, unsigned> highest_of_stem;
  for (size_t i : order) {
    if (!dos[i].empty()) continue;
    const AliasParts parts = alias_parts(host_names[i]);
    unsigned& n = next_number[parts.base + "." + parts.ext];
    for (;;) {
      std::string name = alias_name(parts, ++n);
      unsigned& highest = highest_of_stem[alias_stem(parts, n)];
      if (used.insert(name).second) {
        highest = std::max(highest, n);
        dos[i] = std::move(name);
        break;
      }
      n = std::max(n, highest);
    }
  }
  return dos;
}

}  // namespace bl
