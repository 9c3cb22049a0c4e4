#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace bl {

// The host rules for files the program makes or writes by name, in one place.

// Makes a new file in dir named prefix + six random characters, exclusively: never
// through a link, never over a file that is there. mode is given to open (the umask
// applies). Returns the descriptor and sets path, or -1 with errno set. Every temporary
// file of the program is made here and goes through remove_temporary_file.
int create_temporary_file(const std::string& dir, std::string_view prefix, mode_t mode, std::string& path);
// Removes a temporary file that was not renamed into place.
void remove_temporary_file(const std::string& path);
// The temporary file was renamed into place: a signal that ends the program now leaves it.
// Until then (or its removal) such a signal removes it (platform/host/temporary_files.h).
void temporary_file_kept(const std::string& path);

// A symbolic link is followed only when it belongs to the user running the program or to
// the super-user (the kernel's protected-symlinks rule): another user who may write a
// folder cannot redirect what the program writes there.
bool link_may_be_followed(const struct stat& link);
// The host path a write by name reaches: links followed while each may be; nullopt (errno
// EACCES, or ELOOP for a loop) when one may not. A path that is no link is itself.
std::optional<std::string> follow_owned_links(const std::string& host);

// Writes out what the kernel holds of fd (and, for a rename, of the folder that names
// the file), so that a file renamed into place is whole after a power cut.
bool sync_file(int fd);
void sync_directory(const std::string& dir);

}  // namespace bl
