/*
 * Answers the Dos calls it overrides with fixed results and keeps no state but a count of key
 * waits. Since open and create both fail, no handle is ever given out, so the calls that take one
 * report it as invalid. The class is not final: a test can derive from it and override just the
 * calls it needs.
 */
#pragma once
#include "platform/dos.h"

namespace bl {

// A Dos for tests that touch no files: the machine has an empty C:\ and every file
// operation fails as for a missing file.
class NoFilesDos : public Dos {
 public:
  DosResult<int16_t> open(std::string_view, OpenMode) override { return DosError::file_not_found; }
  DosResult<int16_t> create(std::string_view) override { return DosError::access_denied; }
  DosError close(int16_t) override { return DosError::invalid_handle; }
  DosResult<int64_t> seek(int16_t, int64_t, SeekFrom) override { return DosError::invalid_handle; }
  DosResult<int32_t> read(int16_t, void*, int32_t) override { return DosError::invalid_handle; }
  DosResult<int32_t> write(int16_t, const void*, int32_t) override { return DosError::invalid_handle; }
  DosError set_size(int16_t, int64_t) override { return DosError::invalid_handle; }
  DosResult<FileStamp> get_stamp(int16_t) override { return DosError::invalid_handle; }
  DosError set_stamp(int16_t, FileStamp) override { return DosError::invalid_handle; }
  bool is_device(int16_t) override { return false; }
  bool exists(std::string_view) override { return false; }
  DosError remove(std::string_view) override { return DosError::file_not_found; }
  DosError rename(std::string_view, std::string_view) override { return DosError::file_not_found; }
  DosResult<FindEntry> find_first(std::string_view, uint8_t, FindState&) override {
    // The same code as find_next, so a search loop ends at once, as in an empty folder.
    return DosError::no_more_files;
  }
  DosResult<FindEntry> find_next(FindState&) override { return DosError::no_more_files; }
  // Drives count from 0 for A:, so 2 is C:, in step with current_directory and program_path.
  int16_t current_drive() override { return 2; }
  // The request is ignored: current_drive still answers 2 afterwards.
  int16_t set_current_drive(int16_t) override { return 26; }
  std::string current_directory() override { return "C:\\"; }
  // Fails for every path, even the current "C:\".
  DosError set_current_directory(std::string_view) override { return DosError::path_not_found; }
  std::optional<std::string> getenv(std::string_view) override { return std::nullopt; }
  std::string program_path() override { return "C:\\BYTELORE.EXE"; }
  int run_command(std::string_view) override { return 1; }
  void set_critical_error_handler(CriticalErrorHandler*) override {}
  void at_key_wait() override { ++key_waits; }

  int key_waits = 0;
};

}  // namespace bl
