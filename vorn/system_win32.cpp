#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// The one place of the tool that includes <windows.h>.
#include <windows.h>

#include <algorithm>
#include <string>

#include "vorn/split_command_line.h"
#include "vorn/system.h"
#include "vorn/unicode_text.h"

namespace vorn {

namespace {

// The one place that turns a Windows error code into a message: the system's own text as UTF-8,
// without the trailing line end, else "Windows error N".
std::string windows_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text = narrow_from_wide(std::wstring_view(buffer, length));
    }
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "Windows error " + std::to_string(code);
    }
    return text;
}

// A `Failure` holding the text of the calling thread's last error.
Failure last_windows_error() {
    return Failure{windows_error_text(GetLastError())};
}

class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The byte at 2^62, far past any store, where appenders take turns.
constexpr DWORD append_turn_offset_high = 0x40000000;

// The part of `append_line` done while the caller holds the appenders' turn.
Status append_in_turn(HANDLE file, std::string_view line) {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file, &length)) {
        return last_windows_error();
    }
    const auto at = [](LONGLONG offset) {
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        return position;
    };
    std::string bytes;
    if (length.QuadPart > 0) {
        char last = 0;
        DWORD got = 0;
        OVERLAPPED last_byte = at(length.QuadPart - 1);
        if (!ReadFile(file, &last, 1, &got, &last_byte)) {
            return last_windows_error();
        }
        if (got == 1 && last != '\n') {
            bytes += '\n';
        }
    }
    bytes += line;
    DWORD written = 0;
    OVERLAPPED end = at(length.QuadPart);
    const BOOL wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &end);
    const DWORD write_error = GetLastError();
    if (wrote && written == bytes.size()) {
        return Done{};
    }
    // A disk that is full or a quota can leave part of the record behind. Should the cut fail
    // too, the next record still starts on a line of its own.
    if (SetFilePointerEx(file, length, nullptr, FILE_BEGIN)) {
        SetEndOfFile(file);
    }
    if (!wrote) {
        return Failure{windows_error_text(write_error)};
    }
    return Failure{"only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
                   " bytes were written"};
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

void write_handle(DWORD which, std::string_view bytes) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    // A console shows UTF-16 correctly whatever its code page; pipes and files get the bytes.
    if (is_console(handle)) {
        const std::wstring wide = wide_from_narrow(bytes);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return;  // Nobody is left to tell.
        }
        bytes.remove_prefix(written);
    }
}

}  // namespace

char path_separator() {
    return '\\';
}

bool is_regular_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide_from_narrow(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Result<std::string> read_file(const std::string& path, std::size_t limit) {
    const FileHandle file(CreateFileW(wide_from_narrow(path).c_str(), GENERIC_READ, share_all,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return last_windows_error();
    }
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < limit) {
        const auto wanted = static_cast<DWORD>(std::min(sizeof buffer, limit - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, wanted, &got, nullptr)) {
            return last_windows_error();
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    return bytes;
}

Status ensure_directory(const std::string& path) {
    const std::wstring wide = wide_from_narrow(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        return Done{};
    }
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Done{};
    }
    return Failure{windows_error_text(error)};
}

Status append_line(const std::string& path, std::string_view line) {
    // Reading is for the last byte, writing (not append access alone) for taking a failed
    // append back; each write names its offset, the end found under the turn below.
    const FileHandle file(CreateFileW(wide_from_narrow(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      share_all, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
    if (!file.valid()) {
        return last_windows_error();
    }
    if (line.size() >= MAXDWORD) {
        return Failure{"the record is too large to write at once"};
    }
    // Holding a lock on one byte far beyond any data makes appenders take turns and keeps
    // readers of the data unhindered: the end seen here is the end written to, and cutting back
    // a failed append never cuts into another's record.
    OVERLAPPED turn{};
    turn.OffsetHigh = append_turn_offset_high;
    if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn)) {
        return last_windows_error();
    }
    const Status appended = append_in_turn(file.get(), line);
    UnlockFileEx(file.get(), 0, 1, 0, &turn);
    return appended;
}

std::vector<std::string> command_arguments(int, char**) {
    // The narrow `argv` holds the arguments in the ANSI code page, which loses characters. The
    // tool splits the UTF-16 line itself: importing `CommandLineToArgvW` would load SHELL32 and
    // the dozen libraries under it at every start.
    const std::vector<std::wstring> wide = split_command_line(GetCommandLineW());
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < wide.size(); ++i) {
        arguments.push_back(narrow_from_wide(wide[i]));
    }
    return arguments;
}

std::optional<std::string> environment_variable(const std::string& name) {
    const std::wstring wide_name = wide_from_narrow(name);
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return narrow_from_wide(value);
        }
        value.resize(length);
    }
}

Result<std::string> read_standard_input(std::size_t limit) {
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    std::string bytes;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    char buffer[16384];
    while (bytes.size() < limit) {
        const auto wanted = static_cast<DWORD>(std::min(sizeof buffer, limit - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(handle, buffer, wanted, &got, nullptr)) {
            // The writer closing its end of a pipe is how a piped input ends.
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                break;
            }
            return last_windows_error();
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, got);
    }
    return bytes;
}

void write_standard_output(std::string_view bytes) {
    write_handle(STD_OUTPUT_HANDLE, bytes);
}

void write_standard_error(std::string_view bytes) {
    write_handle(STD_ERROR_HANDLE, bytes);
}

}  // namespace vorn
