// The pure rules for DOS names of host files: 8.3 validity, aliases, mask matching.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/posix_dos_names.h"

namespace bl {
namespace {

// Pairs each host name with the DOS name at the same index. The map drops the order of the input,
// so tables from differently ordered lists can be compared directly.
std::map<std::string, std::string> table(const std::vector<std::string>& hosts,
                                         const std::set<std::string>& reserved = {}) {
  const auto dos = assign_dos_names(hosts, reserved);
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < hosts.size(); ++i) out[hosts[i]] = dos[i];
  return out;
}

TEST(DosNames, HostNamesToDosNames) {
  // All names are assigned in one call because they compete for aliases: LONGFI~1.TXT exists as a
  // real name, so the three long names get ~2, ~3 and ~4 in sorted order.
  const std::vector<std::string> hosts = {
      "readme.txt",        "Makefile",          "a.b",              "LONGFILENAME.txt",
      "longfile.txt",      "my file.doc",       "archive.tar.gz",   ".bashrc",
      "name.",             "caf\xC3\xA9.txt",   "a+b=c.txt",        "README.TXT",
      "x.jpeg",            "lpt1",              "con.txt",          "..dots",
      "longfilename2.txt", "longfilename3.txt", "LONGFI~1.TXT",     "{ok}~1.$$$"};
  const auto t = table(hosts);
  const std::map<std::string, std::string> want = {
      {"README.TXT", "README.TXT"},           // sorts before its twin, keeps the name
      {"readme.txt", "README~1.TXT"},         // case-insensitive twin
      {"Makefile", "MAKEFILE"},               {"a.b", "A.B"},
      {"LONGFI~1.TXT", "LONGFI~1.TXT"},       // a real 8.3 name is never taken by an alias
      {"LONGFILENAME.txt", "LONGFI~2.TXT"},   // too long
      {"longfile.txt", "LONGFILE.TXT"},       {"longfilename2.txt", "LONGFI~3.TXT"},
      {"longfilename3.txt", "LONGFI~4.TXT"},  {"my file.doc", "MYFILE~1.DOC"},  // blank
      {"archive.tar.gz", "ARCHIV~1.GZ"},      // two dots: the last one starts the extension
      {".bashrc", "BASHRC~1"},                {"..dots", "DOTS~1"},
      {"name.", "NAME~1"},                    {"caf\xC3\xA9.txt", "CAF_~1.TXT"},  // non-ASCII
      {"a+b=c.txt", "A_B_C~1.TXT"},           // forbidden characters
      {"x.jpeg", "X~1.JPE"},                  {"lpt1", "LPT1~1"},  // device names
      {"con.txt", "CON~1.TXT"},               {"{ok}~1.$$$", "{OK}~1.$$$"},
  };
  for (const auto& [host, dos] : want) EXPECT_EQ(t.at(host), dos) << "host name " << host;
}

TEST(DosNames, AliasesAreStableAndIndependentOfListingOrder) {
  std::vector<std::string> hosts;
  // The blanks drop out and the extension is cut to three characters, so all thirty names compete
  // for PHOTON~n.JPE.
  for (int i = 0; i < 30; ++i) hosts.push_back("photo number " + std::to_string(i) + ".jpeg");
  // A real name that occupies number 1, so the aliases start at 2.
  hosts.push_back("PHOTON~1.JPE");
  const auto forward = table(hosts);
  std::vector<std::string> reversed(hosts.rbegin(), hosts.rend());
  EXPECT_EQ(table(reversed), forward);
  std::set<std::string> seen;
  for (const auto& [host, dos] : forward) {
    EXPECT_TRUE(is_valid_83(dos)) << host << " -> " << dos;
    EXPECT_TRUE(seen.insert(dos).second) << "duplicate " << dos;
  }
  EXPECT_EQ(forward.at("photo number 0.jpeg"), "PHOTON~2.JPE");
  // Names sort as text: 0, 1, 10, 11 and so on up to 16, which is ninth. Counting from ~2 that
  // gives ~10, and the base loses a letter to stay within eight characters.
  EXPECT_EQ(forward.at("photo number 16.jpeg"), "PHOTO~10.JPE");  // shorter base for ~10
}

TEST(DosNames, ReservedNamesAreNotHandedOut) {
  // bytelore.exe would fit 8.3 as it is; only the reservation pushes it to an alias. The reserved
  // name is given in upper case, the form in which DOS names are handed out.
  const auto t = table({"bytelore.exe", "other.txt"}, {"BYTELORE.EXE"});
  EXPECT_EQ(t.at("bytelore.exe"), "BYTELO~1.EXE");
  EXPECT_EQ(t.at("other.txt"), "OTHER.TXT");
}

TEST(DosNames, Valid83AndDeviceNames) {
  // The third name fills both parts exactly: eight characters before the dot and three after it.
  for (const char* n : {"A", "ABCDEFGH.IJK", "a~1.t", "#$%&'()-.@^_", "{}`!"})
    EXPECT_TRUE(is_valid_83(n)) << n;
  // Among the refused are a missing base, a base of nine, an extension of four, a second dot, a
  // trailing dot, blanks and wildcards.
  for (const char* n : {"", ".", "..", ".A", "ABCDEFGHI", "A.BCDE", "A.B.C", "A B", "A.", "A*", "A?",
                        "\xC3\xA9", "A,B", "A;B", "A[B"})
    EXPECT_FALSE(is_valid_83(n)) << n;
  // Case, a trailing colon and an extension do not hide a device name. COM goes up to 4 but LPT
  // only to 3, and a bare COM is no device.
  for (const char* n : {"LPT1", "lpt1:", "COM4.TXT", "nul", "PRN", "aux.dat"}) EXPECT_TRUE(is_device_name(n)) << n;
  for (const char* n : {"LPT4", "COM", "LPT1X", "NULL", "CONFIG.SYS"}) EXPECT_FALSE(is_device_name(n)) << n;
}

TEST(DosNames, MaskMatchingAsDosDoes) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "MAKEFILE", true},   {"*.*", ".", true},
      {"*.*", "..", true},           {"*", "MAKEFILE", true},     {"*", "README.TXT", false},
      {"*.TXT", "README.TXT", true}, {"*.TXT", "README.TX", false}, {"*.T?T", "A.TOT", true},
      {"R*.TXT", "README.TXT", true}, {"R*X.TXT", "README.TXT", true},  // after "*" nothing counts
      {"????.*", "READ.ME", true},   {"????.*", "READM.E", false}, {"READ?.*", "READ.ME", true},
      {"*.", "MAKEFILE", true},      {"*.", "A.B", false},         {"bytelore.cfg", "BYTELORE.CFG", true},
      {"BYTELORE.*", "BYTELORE.EXE", true}, {"*.TXT", ".", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dos_mask_match(c.mask, c.name), c.match) << c.mask << " against " << c.name;
}

}  // namespace
}  // namespace bl
