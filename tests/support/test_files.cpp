/*
 * Builds a TestPlatform on real files, with one temporary directory as drive C: and a second for
 * the state files, which keeps these out of the directory a test inspects.
 */
#include "platform/host/posix_dos.h"
#include "platform/host/posix_state_files.h"
#include "support/test_platform.h"

namespace bl::test {

std::unique_ptr<TestPlatform> TestPlatform::with_files(
    std::vector<std::pair<std::string, std::string>> env) {
  auto tp = std::make_unique<TestPlatform>();
  tp->dir = std::make_unique<TempDir>();
  PosixDosConfig config;
  config.drives['C'] = tp->dir->path().string();
  config.read_drive_variable = false;
  config.start_directory = tp->dir->path().string();
  config.program_host_path = (tp->dir->path() / "bytelore").string();
  // Only the entries of env count, so a BLOR set in the developer's shell cannot change a result.
  config.use_process_environment = false;
  for (auto& [k, v] : env) config.environment[k] = v;
  tp->files = make_posix_dos(config);
  tp->state_dir = std::make_unique<TempDir>();
  tp->state_files = make_posix_state_files((tp->state_dir->path() / "bytelore").string());
  // Comes last because it dereferences files; it replaces the constructor's Platform, whose Dos is
  // no_files.
  tp->platform_ = std::make_unique<Platform>(Platform{tp->console, tp->keyboard, tp->mouse, *tp->files, tp->clock,
                                                      tp->speaker, tp->state_files.get()});
  return tp;
}

}  // namespace bl::test
