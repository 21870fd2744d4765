#pragma once
// The error value of every platform operation: a kind, and either an operating-system code with
// the system's text for it or a fixed message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace caserun {

/// Kinds of platform errors; `kind_name` gives the names shown in debug texts.
enum class ErrorKind {
    NotFound,
    PermissionDenied,
    ConnectionRefused,
    ConnectionReset,
    BrokenPipe,
    AlreadyExists,
    WouldBlock,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    ReadOnlyFilesystem,
    StorageFull,
    FileTooLarge,
    ResourceBusy,
    ExecutableFileBusy,
    Deadlock,
    InvalidInput,
    InvalidData,
    TimedOut,
    WriteZero,
    Interrupted,
    Unsupported,
    UnexpectedEof,
    OutOfMemory,
    ArgumentListTooLong,
    InvalidFilename,
    TooManyLinks,
    Other,
    Uncategorized,
};

/// The name of a kind as debug texts write it ("NotFound").
std::string_view kind_name(ErrorKind kind);

class PlatformError {
  public:
    /// An operating-system error: the kind and the system text come from the code.
    /// On POSIX the code is an `errno` value, on Windows a `GetLastError` value.
    static PlatformError from_os_code(std::int32_t code);
    /// The calling thread's last operating-system error (`errno` or `GetLastError`).
    static PlatformError last_os_error();
    /// An error with a fixed message and no operating-system code.
    static PlatformError fixed(ErrorKind kind, std::string message);

    ErrorKind kind() const { return kind_; }
    std::optional<std::int32_t> os_code() const { return code_; }
    /// The system text (for an operating-system error) or the fixed message.
    const std::string& message() const { return message_; }

    /// `Os { code: 2, kind: NotFound, message: "..." }` or `Error { kind: .., message: ".." }`.
    std::string debug_text() const;
    /// "<system text> (os error <code>)" or the fixed message.
    std::string display_text() const;

  private:
    PlatformError(ErrorKind kind, std::optional<std::int32_t> code, std::string message)
        : kind_(kind), code_(code), message_(std::move(message)) {}

    ErrorKind kind_;
    std::optional<std::int32_t> code_;
    std::string message_;
};

/// Kind and system text for an operating-system code; one implementation per platform.
ErrorKind kind_of_os_code(std::int32_t code);
std::string os_error_text(std::int32_t code);

template <class T>
using PlatformResult = Result<T, PlatformError>;

}  // namespace caserun
