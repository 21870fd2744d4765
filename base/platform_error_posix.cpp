/*
 * Translates errno values into portable kinds and system messages for POSIX builds.
 * PlatformError::last_os_error reads errno and passes it to from_os_code, which calls both
 * translation functions here. Several codes may share one kind, so the original number is kept in
 * the error beside it.
 */
#include <cerrno>
#include <cstring>

#include "base/platform_error.h"

namespace caserun {

ErrorKind kind_of_os_code(std::int32_t code) {
    switch (code) {
        case ENOENT:
            return ErrorKind::NotFound;
        case EACCES:
        case EPERM:
            return ErrorKind::PermissionDenied;
        case EEXIST:
            return ErrorKind::AlreadyExists;
        case EINVAL:
            return ErrorKind::InvalidInput;
        case ECONNREFUSED:
            return ErrorKind::ConnectionRefused;
        case ECONNRESET:
            return ErrorKind::ConnectionReset;
        case EPIPE:
            return ErrorKind::BrokenPipe;
        // On Linux EWOULDBLOCK has the same value as EAGAIN, so a case of its own would be a
        // duplicate label and fail to compile.
        case EAGAIN:
            return ErrorKind::WouldBlock;
        case ENOTDIR:
            return ErrorKind::NotADirectory;
        case EISDIR:
            return ErrorKind::IsADirectory;
        case ENOTEMPTY:
            return ErrorKind::DirectoryNotEmpty;
        case EROFS:
            return ErrorKind::ReadOnlyFilesystem;
        case ENOSPC:
        case EDQUOT:
            return ErrorKind::StorageFull;
        case EFBIG:
            return ErrorKind::FileTooLarge;
        case EBUSY:
            return ErrorKind::ResourceBusy;
        case ETXTBSY:
            return ErrorKind::ExecutableFileBusy;
        case EDEADLK:
            return ErrorKind::Deadlock;
        case ETIMEDOUT:
            return ErrorKind::TimedOut;
        case EINTR:
            return ErrorKind::Interrupted;
        case ENOSYS:
        case EOPNOTSUPP:
            return ErrorKind::Unsupported;
        case ENOMEM:
            return ErrorKind::OutOfMemory;
        case E2BIG:
            return ErrorKind::ArgumentListTooLong;
        case ENAMETOOLONG:
            return ErrorKind::InvalidFilename;
        case EMLINK:
            return ErrorKind::TooManyLinks;
        // A code without a case is not lost: the error still carries its number and system text,
        // only the kind is unspecific.
        default:
            return ErrorKind::Uncategorized;
    }
}

std::string os_error_text(std::int32_t code) {
    // A local buffer keeps concurrent calls apart, which plain strerror does not promise. The
    // result is copied into a string before the buffer goes out of scope.
    char buffer[256];
    // The GNU variant returns a pointer that may or may not be the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("Unknown error");
}

// Call this directly after the failing call, because any library call in between may overwrite
// errno. The value is copied into the argument first, so building the text cannot change the code.
PlatformError PlatformError::last_os_error() {
    return from_os_code(errno);
}

}  // namespace caserun
