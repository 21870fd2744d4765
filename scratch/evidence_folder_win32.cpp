// The copy that stands in for a move across volumes leaves every reparse point (symbolic
// link, junction, mounted folder) out, so it never leaves the home or enters another volume.

#include <algorithm>
#include <string>

#include "base/path_text.h"
#include "base/utf16.h"
#include "base/wide_path_win32.h"
#include "base/win32_headers.h"
#include "base/write_all.h"
#include "scratch/evidence_folder.h"
#include "scratch/remove_tree.h"

namespace caserun {
namespace {

// The root is walked at depth 0, so a directory 128 levels below it is still made (from depth 127)
// and its files copied, but no directory below that one.
constexpr int copy_depth_limit = 128;

// Expects `to` to exist already: each level makes the child directory before it recurses into it.
void copy_directory(const std::string& from, const std::string& to, int depth) {
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW(wide_file_path(join_path(from, "*")).c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    // The search call has already filled `found` with the first entry, so the body runs before the
    // first FindNextFileW.
    do {
        const std::wstring wide_name = found.cFileName;
        // The pattern `*` matches these two as well; entering them would walk the same directory
        // again or climb out of it.
        if (wide_name == L"." || wide_name == L"..")
            continue;
        // Tested before the directory bit, because a junction or directory link carries both bits
        // and would otherwise be entered.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            continue;
        const std::string name = wide_to_utf8(wide_name);
        const std::string source = join_path(from, name);
        const std::string target = join_path(to, name);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (depth < copy_depth_limit &&
                CreateDirectoryW(wide_file_path(target).c_str(), nullptr)) {
                copy_directory(source, target, depth + 1);
            }
        } else {
            CopyFileW(wide_file_path(source).c_str(), wide_file_path(target).c_str(), TRUE);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

// Tries a rename, which takes the whole tree in one step. Any failure of it, not only a second
// volume, leads on to the copy and then the removal of `from`. When the result is false, `from`
// has not been touched.
bool move_tree(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED the move stays on one volume and carries reparse points
    // as they are, unfollowed.
    if (MoveFileExW(wide_file_path(from).c_str(), wide_file_path(to).c_str(), 0))
        return true;
    // The attributes are those of a link itself, not of its target, so a link standing at `from`
    // is refused below.
    const DWORD attributes = GetFileAttributesW(wide_file_path(from).c_str());
    // The order matters: `to` is made last, only once `from` proved to be a real directory, and an
    // existing `to` ends the move here.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        !CreateDirectoryW(wide_file_path(to).c_str(), nullptr)) {
        return false;
    }
    copy_directory(from, to, 0);
    remove_tree(from);
    return true;
}

PlatformResult<void> write_new_file(const std::string& path, std::string_view bytes,
                                    bool /*executable*/) {
    // CREATE_NEW fails when the name is taken. Others may read the file while it is open, but not
    // write or delete it.
    const HANDLE file = CreateFileW(wide_file_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    PlatformResult<void> written =
        write_whole_buffer(bytes, [file](std::string_view rest) -> PlatformResult<std::size_t> {
            // WriteFile takes a 32-bit length: with 5 GiB left, one call asks for 4294967295 bytes
            // and returns the count it wrote.
            const auto size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), MAXDWORD));
            DWORD count = 0;
            if (!WriteFile(file, rest.data(), size, &count, nullptr))
                return err(PlatformError::last_os_error());
            return static_cast<std::size_t>(count);
        });
    CloseHandle(file);
    return written;
}

}  // namespace caserun
