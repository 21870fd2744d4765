/*
 * Translates Win32 error codes into portable kinds and UTF-8 messages.
 * PlatformError::last_os_error takes the calling thread's code and hands it to from_os_code, which
 * asks for kind and text separately. Codes without a case keep their number and text but get the
 * unspecific kind.
 */
#include "base/platform_error.h"
#include "base/utf16.h"
#include "base/win32_headers.h"

namespace caserun {

ErrorKind kind_of_os_code(std::int32_t code) {
    // Win32 codes are unsigned, while the shared interface carries them as signed 32-bit values;
    // the cast restores the original bits before they are compared with the constants.
    switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ErrorKind::NotFound;
        case ERROR_ACCESS_DENIED:
            return ErrorKind::PermissionDenied;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return ErrorKind::AlreadyExists;
        case ERROR_INVALID_PARAMETER:
            return ErrorKind::InvalidInput;
        case ERROR_BROKEN_PIPE:
        // Windows reports this code when the other end of a pipe is closing, so it joins the
        // broken-pipe kind.
        case ERROR_NO_DATA:
            return ErrorKind::BrokenPipe;
        case ERROR_DIRECTORY:
            return ErrorKind::NotADirectory;
        case ERROR_DIR_NOT_EMPTY:
            return ErrorKind::DirectoryNotEmpty;
        case ERROR_WRITE_PROTECT:
            return ErrorKind::ReadOnlyFilesystem;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ErrorKind::StorageFull;
        case ERROR_FILE_TOO_LARGE:
            return ErrorKind::FileTooLarge;
        case ERROR_BUSY:
            return ErrorKind::ResourceBusy;
        case ERROR_POSSIBLE_DEADLOCK:
            return ErrorKind::Deadlock;
        case ERROR_SEM_TIMEOUT:
        // The wait functions return this value as a result rather than through GetLastError, so a
        // caller can pass it to from_os_code itself.
        case WAIT_TIMEOUT:
        case ERROR_TIMEOUT:
            return ErrorKind::TimedOut;
        case ERROR_OPERATION_ABORTED:
            return ErrorKind::Interrupted;
        case ERROR_CALL_NOT_IMPLEMENTED:
        case ERROR_NOT_SUPPORTED:
            return ErrorKind::Unsupported;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ErrorKind::OutOfMemory;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_NAME:
            return ErrorKind::InvalidFilename;
        case ERROR_TOO_MANY_LINKS:
            return ErrorKind::TooManyLinks;
        case ERROR_HANDLE_EOF:
            return ErrorKind::UnexpectedEof;
        default:
            return ErrorKind::Uncategorized;
    }
}

std::string os_error_text(std::int32_t code) {
    wchar_t buffer[2048];
    // Some system messages contain placeholders such as %1. No arguments are supplied here, so the
    // inserts must be ignored and are left in the text as they are. The size is counted in wide
    // characters, not bytes.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, buffer,
                                  static_cast<DWORD>(std::size(buffer)), nullptr);
    // A length of zero means failure, so the buffer holds no message; the fallback names both the
    // code asked about and the reason the lookup failed.
    if (length == 0) {
        return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
               std::to_string(GetLastError()) + ")";
    }
    // The system text ends in a line end that the message shows nowhere.
    while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r'))
        --length;
    return wide_to_utf8(std::wstring_view(buffer, length));
}

// Call this before any other Win32 call on the thread, since that call may replace the last error.
PlatformError PlatformError::last_os_error() {
    return from_os_code(static_cast<std::int32_t>(GetLastError()));
}

}  // namespace caserun
