#pragma once
// Host failures as the DOS codes a DOS program would get for them.
#include <cerrno>

#include "platform/dos/dos.h"

namespace kal::dos_errors {

enum class Op { kOpen, kCreate, kRead, kWrite, kClose, kErase, kRename, kDir };

// Critical errors (the disk itself failing) come as 150 + the DOS critical
// error number, without asking the user.
inline constexpr int kWriteProtected = kErrCritical + 0;  // 150
inline constexpr int kDriveNotReady = kErrCritical + 2;   // 152
inline constexpr int kWriteFault = kErrCritical + 10;     // 160
inline constexpr int kReadFault = kErrCritical + 11;      // 161

inline int from_errno(int e, Op op) {
  switch (e) {
    case 0:
      return 0;
    case ENOENT:
      return op == Op::kDir ? kErrPathNotFound : kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case EROFS:
      return op == Op::kOpen || op == Op::kRead ? kErrAccessDenied : kWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return op == Op::kWrite || op == Op::kClose ? kErrDiskWrite : kErrAccessDenied;
    case EIO:
      return op == Op::kRead ? kReadFault : op == Op::kWrite || op == Op::kClose ? kWriteFault : kDriveNotReady;
    case ENOMEDIUM:
    case ENODEV:
      return kDriveNotReady;
    case EBADF:
      return kErrAccessDenied;  // writing a file open for reading only
    case EXDEV:
      return 17;  // not the same device
    default:
      break;
  }
  if (op == Op::kRead) return kErrDiskRead;
  if (op == Op::kWrite) return kErrDiskWrite;
  return kErrAccessDenied;  // EACCES, EPERM, EISDIR, EEXIST, ETXTBSY, ENXIO, ...
}

}  // namespace kal::dos_errors
