#include "platform/fake/faulty_dos.h"

#include <errno.h>

#include <algorithm>

#include "platform/critical_errno.h"

namespace bl {

void FaultyDos::fail(Op op, int nth, int errno_value, int times) {
  faults_[static_cast<size_t>(op)].push_back({std::max(nth, 1) - 1, errno_value, times});
}

// One call of op: counts it against every planned fault and fails when one is due. A
// critical error asks the handler between attempts as the host layer does; a plain one
// (EACCES) fails this call and, for times > 1, the next calls too.
DosError FaultyDos::inject(Op op, int16_t handle, DosError failure) {
  std::vector<Fault>& planned = faults_[static_cast<size_t>(op)];
  auto due = planned.end();
  for (auto it = planned.begin(); it != planned.end(); ++it) {
    if (it->nth > 0) --it->nth;
    else if (due == planned.end()) due = it;  // a second one due fires at the next call
  }
  if (due == planned.end()) return DosError::none;
  const Fault fault = *due;
  planned.erase(due);
  if (!is_critical_errno(fault.errno_value)) {
    ++failures_;
    if (fault.times > 1) planned.push_back({0, fault.errno_value, fault.times - 1});
    return fault.errno_value == EACCES ? DosError::access_denied : host_error(fault.errno_value);
  }
  for (int attempt = 1;; ++attempt) {
    ++failures_;
    if (!gate_.ask(inner_.is_device(handle))) return failure;
    if (attempt >= fault.times) return DosError::none;  // the retry goes through
  }
}

DosResult<int32_t> FaultyDos::read(int16_t handle, void* buffer, int32_t n) {
  if (const DosError e = inject(Op::read, handle, DosError::read_fault); e != DosError::none) return e;
  return inner_.read(handle, buffer, n);
}

namespace {

// A view whose pages from its middle on faulted: zeros there, as the host leaves them.
class CutView final : public FileView {
 public:
  explicit CutView(const FileView& inner) : copy_(inner.bytes, inner.bytes + inner.size) {
    std::fill(copy_.begin() + static_cast<std::ptrdiff_t>(copy_.size() / 2), copy_.end(), uint8_t{0});
    bytes = copy_.data();
    size = inner.size;
  }
  bool intact() const override { return false; }

 private:
  std::vector<uint8_t> copy_;
};

}  // namespace

std::unique_ptr<FileView> FaultyDos::view(int16_t handle, int64_t offset, int64_t n) {
  if (refuse_views || !faults_[static_cast<size_t>(Op::read)].empty()) return nullptr;
  std::unique_ptr<FileView> v = inner_.view(handle, offset, n);
  if (v && cut_views) return std::make_unique<CutView>(*v);
  return v;
}

DosResult<int32_t> FaultyDos::write(int16_t handle, const void* buffer, int32_t n) {
  if (const DosError e = inject(Op::write, handle, DosError::write_fault); e != DosError::none) return e;
  return inner_.write(handle, buffer, n);
}

DosError FaultyDos::set_size(int16_t handle, int64_t size) {
  if (const DosError e = inject(Op::set_size, handle, DosError::write_fault); e != DosError::none) return e;
  return inner_.set_size(handle, size);
}

DosError FaultyDos::set_stamp(int16_t handle, FileStamp stamp) {
  if (const DosError e = inject(Op::set_stamp, handle, DosError::write_fault); e != DosError::none) return e;
  return inner_.set_stamp(handle, stamp);
}

DosError FaultyDos::commit(int16_t handle) {
  if (const DosError e = inject(Op::commit, handle, DosError::write_fault); e != DosError::none) return e;
  return inner_.commit(handle);
}

// A time change counts as a stamp change.
DosError FaultyDos::set_mtime(int16_t handle, int64_t mtime_ns) {
  if (const DosError e = inject(Op::set_stamp, handle, DosError::write_fault); e != DosError::none) return e;
  return inner_.set_mtime(handle, mtime_ns);
}

DosError FaultyDos::close(int16_t handle) {
  const DosError e = inject(Op::close, handle, DosError::write_fault);
  const DosError closed = inner_.close(handle);
  return e != DosError::none ? e : closed;
}

DosError FaultyDos::commit_replacement(int16_t handle) {
  if (const DosError e = inject(Op::close, handle, DosError::write_fault); e != DosError::none) return e;
  return inner_.commit_replacement(handle);
}

// Real faults of the inner Dos reach the same handler.
void FaultyDos::set_critical_error_handler(CriticalErrorHandler* handler) {
  gate_.install(handler);
  inner_.set_critical_error_handler(handler);
}

void FaultyDos::at_key_wait() {
  if (!gate_.asking()) inner_.at_key_wait();
}

}  // namespace bl
