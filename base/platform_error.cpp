/*
 * Builds platform errors and renders them as text. An error made from a system code gets its kind
 * and message from the two per-platform functions, while a fixed error carries the caller's own.
 * Whether a code is present later decides the form of both texts.
 */
#include "base/platform_error.h"

#include <array>

#include "base/debug_text.h"

namespace caserun {

std::string_view kind_name(ErrorKind kind) {
    // Indexed by the enum's numeric value, so the names must stand in the same order as the
    // enumerators, and a new kind needs its entry at the same position.
    static constexpr std::array<std::string_view, 29> names = {
        "NotFound",
        "PermissionDenied",
        "ConnectionRefused",
        "ConnectionReset",
        "BrokenPipe",
        "AlreadyExists",
        "WouldBlock",
        "NotADirectory",
        "IsADirectory",
        "DirectoryNotEmpty",
        "ReadOnlyFilesystem",
        "StorageFull",
        "FileTooLarge",
        "ResourceBusy",
        "ExecutableFileBusy",
        "Deadlock",
        "InvalidInput",
        "InvalidData",
        "TimedOut",
        "WriteZero",
        "Interrupted",
        "Unsupported",
        "UnexpectedEof",
        "OutOfMemory",
        "ArgumentListTooLong",
        "InvalidFilename",
        "TooManyLinks",
        "Other",
        "Uncategorized",
    };
    return names[static_cast<std::size_t>(kind)];
}

PlatformError PlatformError::from_os_code(std::int32_t code) {
    return PlatformError(kind_of_os_code(code), code, os_error_text(code));
}

PlatformError PlatformError::fixed(ErrorKind kind, std::string message) {
    return PlatformError(kind, std::nullopt, std::move(message));
}

std::string PlatformError::debug_text() const {
    std::string text;
    // The test is for presence, not for a nonzero value, so an error made from code 0 still prints
    // as "Os".
    if (code_) {
        text = "Os { code: " + std::to_string(*code_) + ", kind: ";
    } else {
        text = "Error { kind: ";
    }
    text += kind_name(kind_);
    text += ", message: ";
    text += debug_string(message_);
    text += " }";
    return text;
}

std::string PlatformError::display_text() const {
    if (!code_)
        return message_;
    return message_ + " (os error " + std::to_string(*code_) + ")";
}

}  // namespace caserun
