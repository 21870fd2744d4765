/*
 * Gives the description search its directory test, candidate reads and home directory through
 * Win32 calls on wide paths. Reading opens the file once, then checks type and attributes on that
 * handle before any byte is read. The result starts as unreadable and turns into read only when
 * the whole file fitted.
 */
#include "base/environment.h"
#include "base/file_attributes_win32.h"
#include "base/wide_path_win32.h"
#include "base/win32_headers.h"
#include "runner/terminal/terminfo_platform.h"

namespace caserun {

bool is_existing_directory(const std::string& path) {
    // INVALID_FILE_ATTRIBUTES has every bit set, so testing the directory bit alone would also
    // accept a path that does not exist.
    DWORD attributes = GetFileAttributesW(wide_file_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CandidateFile read_candidate_file(const std::string& path, std::size_t limit) {
    // Opened without FILE_FLAG_BACKUP_SEMANTICS, a directory fails here with an access error and
    // so counts as unreadable, not missing.
    HANDLE file = CreateFileW(wide_file_path(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                       code == ERROR_INVALID_NAME || code == ERROR_BAD_PATHNAME ||
                       code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
        return {missing ? CandidateState::missing : CandidateState::unreadable, {}};
    }
    CandidateFile result{CandidateState::unreadable, {}};
    // Device names such as CON exist in every directory; only disk files are read, since a
    // read from a console or a pipe could wait for ever.
    const std::optional<DWORD> attributes =
        GetFileType(file) == FILE_TYPE_DISK ? attributes_of(file) : std::nullopt;
    if (attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        std::string bytes(limit + 1, '\0');
        std::size_t filled = 0;
        bool failed = false;
        while (filled < bytes.size()) {
            DWORD count = 0;
            // The cast keeps the size only while `limit` stays below 4 GiB; the search passes
            // 65536.
            if (!ReadFile(file, bytes.data() + filled, static_cast<DWORD>(bytes.size() - filled),
                          &count, nullptr)) {
                failed = true;
                break;
            }
            // Success with no bytes is how ReadFile reports the end of a disk file.
            if (count == 0)
                break;
            filled += count;
        }
        if (!failed && filled <= limit) {
            bytes.resize(filled);
            result = {CandidateState::read, std::move(bytes)};
        }
    }
    CloseHandle(file);
    return result;
}

std::optional<std::string> terminfo_home_directory() {
    for (const char* name : {"HOME", "USERPROFILE"}) {
        auto value = get_env_text(name);
        if (value && !value->empty())
            return value;
    }
    return std::nullopt;
}

}  // namespace caserun
