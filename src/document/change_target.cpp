/*
 * Reads, writes and identifies the file under the handle through DOS calls, passing each error
 * through ok(), which keeps it for last_error() and turns it into false.
 */
#include "document/change_target.h"

#include <algorithm>

namespace bl {

namespace {
constexpr int64_t kCallBytes = int64_t{1} << 30;  // a DOS call moves at most an int32 of bytes
}

bool DosChangeTarget::read_at(int64_t at, void* buffer, int64_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  if (const DosResult<int64_t> s = dos_.seek(handle_, at, SeekFrom::start); !s.ok()) return ok(s.error);
  // One seek is enough, since each read goes on where the last one stopped: 2.5 GiB takes chunks
  // of 1, 1 and 0.5 GiB, and n = 0 only seeks.
  for (int64_t done = 0; done < n;) {
    const auto chunk = static_cast<int32_t>(std::min(kCallBytes, n - done));
    const DosResult<int32_t> r = dos_.read(handle_, p + done, chunk);
    if (!r.ok()) return ok(r.error);
    if (r.value != chunk) return ok(DosError::read_fault);
    done += chunk;
  }
  return true;
}

bool DosChangeTarget::write_at(int64_t at, const void* buffer, int64_t n) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  if (const DosResult<int64_t> s = dos_.seek(handle_, at, SeekFrom::start); !s.ok()) return ok(s.error);
  for (int64_t done = 0; done < n;) {
    const auto chunk = static_cast<int32_t>(std::min(kCallBytes, n - done));
    const DosResult<int32_t> r = dos_.write(handle_, p + done, chunk);
    if (!r.ok()) return ok(r.error);
    // A short write comes with no error of its own, so one is supplied; chunks already written
    // stay in the file.
    if (r.value != chunk) return ok(DosError::write_fault);
    done += chunk;
  }
  return true;
}

std::optional<FileIdentity> DosChangeTarget::identity() {
  const DosResult<FileIdentity> r = dos_.identity(handle_);
  if (!ok(r.error)) return std::nullopt;
  return r.value;
}

}  // namespace bl
