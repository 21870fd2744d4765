/*
 * Connects the process interface to the Win32 API. Arguments, environment values and console
 * output are converted between UTF-16 and narrow text, while redirected output is written as raw
 * bytes. A missing standard handle means empty input or dropped output. Read errors are returned
 * to the caller; write errors are not.
 */
#include <algorithm>

#include "vorn/process_io.h"
#include "vorn/wide_text_win32.h"
#include "vorn/win32_headers.h"
#include "vorn/windows_error_win32.h"

namespace vorn {

namespace {

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    // The call succeeds for consoles and fails for pipes and files, so its success is the answer
    // and `mode` goes unused.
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
        // `WriteFile` takes a 32-bit count; the cap of 1 << 20 bytes keeps the cast from cutting
        // off a larger size.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return;  // Nobody is left to tell.
        }
        bytes.remove_prefix(written);
    }
}

}  // namespace

std::vector<std::string> command_arguments(int, char**) {
    // The narrow `argv` holds the arguments in the ANSI code page, which loses characters.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program name. A failed split leaves `wide` null and yields no
    // arguments.
    for (int i = 1; wide != nullptr && i < count; ++i) {
        arguments.push_back(narrow_from_wide(wide[i]));
    }
    // The array and its strings are one block, so a single `LocalFree` releases them; it also
    // accepts null.
    LocalFree(wide);
    return arguments;
}

std::optional<std::string> environment_variable(const std::string& name) {
    const std::wstring wide_name = wide_from_narrow(name);
    std::wstring value(64, L'\0');
    for (;;) {
        // A length of 0 can mean unset or set to nothing, and the last error tells them apart.
        // Clearing it first keeps an older error from being mistaken for this call's.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        // On success the length leaves out the terminator; when the buffer is too small it is the
        // size needed, terminator included. A value of 64 characters first gives 65, the buffer
        // grows to 65, and the next call gives 64.
        if (length < value.size()) {
            value.resize(length);
            return narrow_from_wide(value);
        }
        // The loop asks again after growing, as the value may have changed in between.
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
        // A successful read of 0 bytes marks the end of a file.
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
