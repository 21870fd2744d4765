// Removal on Windows. Every entry is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT), so a
// junction or symbolic link is removed and never entered, and deleted through the handle
// that was checked. Each directory on the way down stays open without FILE_SHARE_DELETE
// until it is removed, so no one can rename it, or swap a link in for it, while the walk is
// below it; its entries are then reached by their full paths.
//
// Wine 8 follows links planted from the Linux side even when asked not to: the handle it
// gives is the target's, without a reparse-point mark, and deleting through it deletes the
// target. Its directory listing marks such a link to a directory as a reparse point, but a
// link to a file not at all. So an entry is used only when the handle agrees with the
// listing (a listed reparse point must open as one) and the file system names the opened
// file by the path it was opened with (the directory's own name and the entry's name);
// anything else is left where it is.
//
// The move is the same walk: each directory entered gets a new twin in the target, and each
// file or link is renamed into it through the very handle that was checked, before the walk
// would delete it; where the target lies on another volume, a file is copied by its bytes and
// a link is left out. So the move keeps whatever the removal reaches.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_attributes_win32.h"
#include "base/platform_error.h"
#include "base/utf16.h"
#include "base/wide_path_win32.h"
#include "base/win32_headers.h"
#include "scratch/home_tree.h"

namespace caserun {

namespace {

// FileDispositionInfoEx and its flags are declared only for newer target versions.
constexpr auto disposition_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD disposition_delete = 0x1;
constexpr DWORD disposition_posix_semantics = 0x2;
constexpr DWORD disposition_ignore_readonly = 0x10;
struct DispositionInfoEx {
    DWORD flags;
};

constexpr DWORD settable_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr DWORD entry_access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
constexpr DWORD directory_access = entry_access | FILE_LIST_DIRECTORY | SYNCHRONIZE;

// Once refused (before Windows 10 1809, and by Wine 8), not asked again.
std::atomic<bool> disposition_ex_refused{false};

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.handle_) {
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (valid())
            CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

struct Entry {
    std::wstring name;
    DWORD attributes;
};

// One directory on the way down, held open until it is removed.
struct Level {
    std::wstring path;
    Handle handle;
    DWORD attributes;
    std::optional<std::wstring> volume_path;  // nothing where the file system gives none
    std::vector<Entry> pending;
    // The move's twin of this directory; nothing for a removal, or when it could not be made.
    std::optional<std::wstring> target = std::nullopt;
};

// One walk over the home: a removal, or a move when the root has a target.
struct Walk {
    std::size_t root_length;
    std::vector<NotKept> not_kept;

    void note(const Level& level, const std::wstring& name, std::string reason,
              bool unwritten = false) {
        if (!level.target)
            return;
        std::wstring path = level.path.size() > root_length
                                ? level.path.substr(root_length + 1) + L"\\" + name
                                : name;
        std::string text = wide_to_utf8(path);
        for (char& c : text) {
            if (c == '\\')
                c = '/';
        }
        not_kept.push_back(NotKept{std::move(text), std::move(reason), unwritten});
    }
};

std::string error_text(DWORD error) {
    return PlatformError::from_os_code(static_cast<std::int32_t>(error)).display_text();
}

// Renames the opened entry to `target`, through its handle, so the name is not looked up
// again. False with the error when that cannot be done (another volume, among others).
bool rename_through(HANDLE handle, const std::wstring& target) {
    std::vector<std::uint64_t> buffer(
        (sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t)) / 8 + 1);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    info->FileName[target.size()] = L'\0';
    return SetFileInformationByHandle(handle, FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size() * sizeof buffer[0])) != 0;
}

// Reads the file at `path` into the new file `target`; the error, or 0.
DWORD copy_file_bytes(const std::wstring& path, const std::wstring& target) {
    Handle from(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!from.valid())
        return GetLastError();
    Handle to(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!to.valid())
        return GetLastError();
    std::vector<char> buffer(64 * 1024);
    DWORD error = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                      nullptr)) {
            error = GetLastError();
            break;
        }
        if (got == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(to.get(), buffer.data(), got, &written, nullptr) || written != got) {
            error = GetLastError();
            break;
        }
    }
    if (error != 0) {
        // A file cut short is no evidence: it goes, and the note says why.
        FILE_DISPOSITION_INFO info{TRUE};
        SetFileInformationByHandle(to.get(), FileDispositionInfo, &info, sizeof info);
    }
    return error;
}

// Carries the opened file or link `entry` of `level` into the level's twin; true when it was
// renamed there, so that the handle now holds the kept file, which must stay.
bool keep_entry(Walk& walk, const Level& level, const Entry& entry, HANDLE handle, bool link) {
    const std::wstring target = *level.target + L"\\" + entry.name;
    if (rename_through(handle, target))
        return true;
    const DWORD error = GetLastError();
    if (link) {
        walk.note(level, entry.name, "a link that cannot be moved: " + error_text(error));
        return false;
    }
    if (const DWORD failed = copy_file_bytes(level.path + L"\\" + entry.name, target))
        walk.note(level, entry.name, "cannot be written: " + error_text(failed), true);
    return false;
}

struct Opened {
    Handle handle;
    DWORD attributes;
};

Opened open_entry(const std::wstring& path, bool directory) {
    // A directory is shared without delete access, which keeps it in place below us.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (directory ? 0 : FILE_SHARE_DELETE);
    Handle handle(CreateFileW(path.c_str(), directory ? directory_access : entry_access, share,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid())
        return Opened{std::move(handle), 0};
    const std::optional<DWORD> attributes = attributes_of(handle.get());
    if (!attributes)
        return Opened{Handle(INVALID_HANDLE_VALUE), 0};
    return Opened{std::move(handle), *attributes};
}

// The path of the opened file below the root of its volume ("\Temp\x"), as the file system
// names it.
std::optional<std::wstring> volume_path_of(HANDLE handle, std::size_t expected_length) {
    std::vector<std::uint64_t> buffer((expected_length * sizeof(wchar_t) + 64) / 8);
    for (;;) {
        const auto size = static_cast<DWORD>(buffer.size() * sizeof buffer[0]);
        if (GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(), size))
            break;
        if (GetLastError() != ERROR_MORE_DATA || buffer.size() > 16384)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

// Whether the opened entry is the one the listing of `level` named, not a place a link led to.
bool opened_in_place(const Level& level, const Entry& entry, HANDLE handle) {
    if (!level.volume_path)
        return true;
    std::wstring expected = *level.volume_path;
    if (expected.empty() || expected.back() != L'\\')
        expected.push_back(L'\\');
    expected += entry.name;
    const std::optional<std::wstring> actual = volume_path_of(handle, expected.size());
    return actual &&
           CompareStringOrdinal(actual->data(), static_cast<int>(actual->size()), expected.data(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// The entries of the directory `directory`, read whole before any is removed.
std::vector<Entry> list_entries(HANDLE directory) {
    std::vector<Entry> entries;
    std::vector<std::uint64_t> buffer(8192);
    FILE_INFO_BY_HANDLE_CLASS query = FileFullDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(directory, query, buffer.data(),
                                        static_cast<DWORD>(buffer.size() * sizeof buffer[0]))) {
        query = FileFullDirectoryInfo;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes);
            const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                entries.push_back(Entry{std::wstring(name), info->FileAttributes});
            }
            if (info->NextEntryOffset == 0)
                break;
            bytes += info->NextEntryOffset;
        }
    }
    return entries;
}

// Marks the opened entry for deletion. Where deletion that ignores the read-only mark is
// refused, the mark is cleared first, through this same handle.
void delete_through(HANDLE handle, DWORD attributes) {
    if (!disposition_ex_refused.load(std::memory_order_relaxed)) {
        DispositionInfoEx info{disposition_delete | disposition_posix_semantics |
                               disposition_ignore_readonly};
        if (SetFileInformationByHandle(handle, disposition_info_ex, &info, sizeof info))
            return;
        const DWORD error = GetLastError();
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
            error != ERROR_INVALID_FUNCTION) {
            return;
        }
        disposition_ex_refused.store(true, std::memory_order_relaxed);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};  // zero times: left as they are
        basic.FileAttributes = attributes & settable_attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
        if (basic.FileAttributes == 0)
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO info{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &info, sizeof info);
}

// Removes `entry` of `level` (carried into the twin first when moving), or returns the level
// to descend into.
std::optional<Level> handle_entry(Walk& walk, const Level& level, const Entry& entry) {
    const bool listed_as_link = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool listed_as_directory =
        !listed_as_link && (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::wstring path = level.path + L"\\" + entry.name;
    Opened opened = open_entry(path, listed_as_directory);
    if (!opened.handle.valid()) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            walk.note(level, entry.name, "cannot be opened: " + error_text(error));
        return std::nullopt;  // vanished, or held by someone else
    }
    const DWORD attributes = opened.attributes;
    const bool opened_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((listed_as_link && !opened_link) || !opened_in_place(level, entry, opened.handle.get())) {
        // The open went through a link: neither kept nor removed.
        walk.note(level, entry.name, "a link that does not open as one, left where it was");
        return std::nullopt;
    }
    if (opened_link || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if (level.target && keep_entry(walk, level, entry, opened.handle.get(), opened_link))
            return std::nullopt;
        delete_through(opened.handle.get(), attributes);
        return std::nullopt;
    }
    if (!listed_as_directory)
        return std::nullopt;  // opened without the access to list it
    std::optional<std::wstring> volume_path = volume_path_of(opened.handle.get(), path.size());
    std::vector<Entry> entries = list_entries(opened.handle.get());
    Level below{std::move(path), std::move(opened.handle), attributes, std::move(volume_path),
                std::move(entries)};
    if (level.target) {
        std::wstring target = *level.target + L"\\" + entry.name;
        if (CreateDirectoryW(target.c_str(), nullptr)) {
            below.target = std::move(target);
        } else {
            walk.note(level, entry.name,
                      "cannot be made: " + error_text(GetLastError()) + ", nor what it held", true);
        }
    }
    return below;
}

// Walks the tree at `path` to its end, removing it; with a `target` (an empty directory),
// carrying everything over into that first.
std::vector<NotKept> walk_tree(const std::string& path, std::optional<std::wstring> target) {
    std::wstring root_path = verbatim_path(utf8_to_wide(path));
    while (root_path.size() > 4 && (root_path.back() == L'\\' || root_path.back() == L'/')) {
        root_path.pop_back();
    }
    Opened root = open_entry(root_path, true);
    if (!root.handle.valid())
        return {};
    const DWORD attributes = root.attributes;
    // Wine opens the target of a Linux link here too; the path's attributes still show it.
    const DWORD listed = GetFileAttributesW(root_path.c_str());
    if (listed != INVALID_FILE_ATTRIBUTES && (listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return {};
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        delete_through(root.handle.get(), attributes);
        return {};
    }
    Walk walk{root_path.size(), {}};
    std::vector<Level> levels;
    std::optional<std::wstring> volume_path = volume_path_of(root.handle.get(), root_path.size());
    std::vector<Entry> entries = list_entries(root.handle.get());
    levels.push_back(Level{std::move(root_path), std::move(root.handle), attributes,
                           std::move(volume_path), std::move(entries), std::move(target)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.pending.empty()) {
            delete_through(level.handle.get(), level.attributes);
            levels.pop_back();  // closing the handle completes the deletion
            continue;
        }
        const Entry entry = std::move(level.pending.back());
        level.pending.pop_back();
        if (std::optional<Level> child = handle_entry(walk, level, entry))
            levels.push_back(std::move(*child));
    }
    return std::move(walk.not_kept);
}

}  // namespace

void remove_tree(const std::string& path) {
    (void)walk_tree(path, std::nullopt);
}

MovedTree move_tree(const std::string& from, const std::string& to) {
    MovedTree moved;
    std::wstring target = verbatim_path(utf8_to_wide(to));
    if (!CreateDirectoryW(target.c_str(), nullptr))
        return moved;
    moved.arrived = true;
    moved.not_kept = walk_tree(from, std::move(target));
    return moved;
}

}  // namespace caserun
