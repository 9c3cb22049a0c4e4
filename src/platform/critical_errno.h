#pragma once

namespace bl {

// True for the host errors that DOS reports through its critical-error interrupt: an
// I/O error, a full disk, a read-only file system, a device that is not there or not
// ready. Others (a permission, a bad handle) are plain DOS error codes.
bool is_critical_errno(int errno_value);

}  // namespace bl
