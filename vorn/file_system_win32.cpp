#include <algorithm>
#include <string>

#include "vorn/file_system.h"
#include "vorn/wide_text_win32.h"
#include "vorn/win32_headers.h"
#include "vorn/windows_error_win32.h"

namespace vorn {

namespace {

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

Status append_in_one_write(const std::string& path, std::string_view bytes) {
    // Append access alone (no FILE_WRITE_DATA) makes the system put every write at the end of
    // the file at that moment, whoever else appends.
    const FileHandle file(CreateFileW(wide_from_narrow(path).c_str(), FILE_APPEND_DATA, share_all,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return last_windows_error();
    }
    if (bytes.size() > MAXDWORD) {
        return Failure{"the record is too large to write at once"};
    }
    // Some emulations of append access (Wine's among them) look up the end of the file and then
    // write there: two steps, between which another appender can write to the same place.
    // Holding a lock on one byte far beyond any data makes appenders take turns and keeps
    // readers of the data unhindered.
    OVERLAPPED turn{};
    turn.OffsetHigh = append_turn_offset_high;
    if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn)) {
        return last_windows_error();
    }
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const DWORD write_error = GetLastError();
    UnlockFileEx(file.get(), 0, 1, 0, &turn);
    if (!wrote) {
        return Failure{windows_error_text(write_error)};
    }
    if (written != bytes.size()) {
        return Failure{"only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
                       " bytes were written"};
    }
    return Done{};
}

}  // namespace vorn
