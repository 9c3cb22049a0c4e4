#pragma once
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/letter_case.h"

namespace bl {

// The rules by which host file names are seen as DOS 8.3 names. Pure functions: no
// file system access, so the alias table can be tested and fuzzed on its own.

// A character DOS allows in a file name (letters of either case, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~).
bool is_dos_name_char(char c);

// A host name that DOS can show as it is, upper-cased: 1-8 name characters, optionally
// a dot and 1-3 more. "." and ".." are not names.
bool is_valid_83(std::string_view name);

// The reserved device names (CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3), tested on the
// part before the first dot, case-insensitively, with a trailing colon allowed ("LPT1:").
bool is_device_name(std::string_view name);

std::string lower_ascii(std::string_view s);

// The FCB form DOS matches on: 8 name characters and 3 extension characters, blank
// padded; a "*" fills the rest of its field with "?".
std::string fcb_form(std::string_view name_or_mask);
// DOS find-first matching of a name against a mask ("*.*", "*.TXT", "A?C"), on the
// upper-cased DOS name.
bool dos_mask_match(std::string_view mask, std::string_view dos_name);

// The DOS name of every host name of one directory, in the same order as given.
// Valid 8.3 names are upper-cased; every other name (too long, blanks, two dots,
// forbidden or non-ASCII bytes, a device name, a case-insensitive twin of a name that
// sorts before it) gets a BASE~N.EXT alias. Aliases are handed out in byte order of
// the host names, so the same directory always gives the same table. Names in
// `reserved` are never handed out (they are taken by the caller). `previous` holds the
// aliases given when the directory was last read (host name -> alias): a name keeps
// its alias while no real 8.3 name takes it, so a name the program holds goes on
// naming the same file when other programs add or remove files.
std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names,
                                          const std::set<std::string>& reserved = {},
                                          const std::map<std::string, std::string>& previous = {});

}  // namespace bl
