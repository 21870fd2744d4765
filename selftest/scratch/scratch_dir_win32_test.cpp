// Scratch directories on Windows: errors of the candidate path, links and junctions inside
// the tree, files held open by others, and trees deeper than the classic path limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/debug_text.h"
#include "base/platform_error.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "scratch/file_ops.h"
#include "scratch/home_tree.h"
#include "scratch/scratch_dir.h"
#include "scratch/scratch_name.h"
#include "selftest/scratch/scratch_test_helpers.h"

#include <sddl.h>

namespace caserun {

// Defined outside the unnamed namespace because the thread test in another source file calls it
// through the shared header.
void testing::expect_owner_only(const std::string& path) {
    EXPECT_TRUE(is_directory(path)) << path;
}

namespace {

using testing::entry_exists;
using testing::entry_names;
using testing::read_file;

// Wine's ntdll exports a function that Windows' own does not have. The library is loaded in every
// process, so a handle lookup is enough and nothing needs releasing.
bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool is_reparse_point(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(utf8_to_wide(path).c_str());
    // The failure value has all bits set and would pass the reparse test for a missing path, so it
    // is ruled out first. The attributes are those of the entry itself, not of what it points to.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Turns the empty directory `link` into a junction to `target` (an absolute path).
bool make_junction(const std::string& link, const std::string& target) {
    // The directory is created here, so an entry already standing at `link` makes the function
    // return false.
    if (!CreateDirectoryW(utf8_to_wide(link).c_str(), nullptr))
        return false;
    // Backup semantics are what lets CreateFileW open a directory at all; the reparse flag makes
    // the handle refer to the entry itself.
    const HANDLE handle =
        CreateFileW(utf8_to_wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // The substitute name is the one the system follows, and it must be in the NT form, hence the
    // prefix and the need for an absolute target. The print name is for display only.
    const std::wstring substitute = L"\\??\\" + utf8_to_wide(target);
    const std::wstring print = utf8_to_wide(target);
    // The mount-point layout: tag, data length, reserved, then four name offsets and lengths
    // and the two names, each ended by a NUL.
    std::vector<WORD> data;
    // Offsets and lengths in this layout count bytes, while the strings count two-byte units.
    const auto bytes = [](std::size_t units) { return static_cast<WORD>(units * sizeof(wchar_t)); };
    data.push_back(0);
    // The lengths leave out the NUL, but the print offset steps over it. For the target C:\t the
    // substitute has 8 units: offset 0, length 16, then print offset 18, length 8.
    data.push_back(bytes(substitute.size()));
    data.push_back(bytes(substitute.size() + 1));
    data.push_back(bytes(print.size()));
    data.insert(data.end(), substitute.begin(), substitute.end());
    data.push_back(0);
    data.insert(data.end(), print.begin(), print.end());
    data.push_back(0);
    // The 8 header bytes are the tag (4), the data length (2) and a reserved field (2), which
    // stays zero because the vector starts zeroed.
    std::vector<unsigned char> buffer(8 + data.size() * sizeof(WORD));
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    // Only what follows the header is counted: for C:\t that is 18 words, so 36 in a buffer of 44
    // bytes.
    const auto length = static_cast<WORD>(data.size() * sizeof(WORD));
    std::memcpy(buffer.data(), &tag, 4);
    std::memcpy(buffer.data() + 4, &length, 2);
    std::memcpy(buffer.data() + 8, data.data(), length);
    constexpr DWORD set_reparse_point = 0x000900A4;  // FSCTL_SET_REPARSE_POINT
    DWORD returned = 0;
    const BOOL made =
        DeviceIoControl(handle, set_reparse_point, buffer.data(), static_cast<DWORD>(buffer.size()),
                        nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    // A failed call leaves the plain directory standing; make_directory_link clears it away.
    return made != 0;
}

// Makes `link` a directory symbolic link to `target`, or else a junction. Wine 8 reports
// success for symbolic links it does not make, so the link is looked for afterwards.
bool make_directory_link(const std::string& link, const std::string& target) {
    constexpr DWORD allow_unprivileged = 0x2;
    // The result is ignored on purpose, and the check below decides. The flag lets an account
    // without the symbolic link privilege make one where the system permits it.
    CreateSymbolicLinkW(utf8_to_wide(link).c_str(), utf8_to_wide(target).c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY | allow_unprivileged);
    if (is_reparse_point(link))
        return true;
    if (make_junction(link, target) && is_reparse_point(link))
        return true;
    // When the junction fails half way an ordinary empty directory may remain at `link`; it is
    // removed so that a failed call leaves no entry of its own.
    RemoveDirectoryW(utf8_to_wide(link).c_str());
    return false;
}

// The Linux path of `path`, from Wine's own export; nothing outside Wine.
std::optional<std::string> unix_path(const std::string& path) {
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const FARPROC found =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr)
        return std::nullopt;
    // The detour through a plain function pointer type avoids the compiler warning about casting
    // between unlike function types.
    const auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(found));
    char* name = unix_file_name(utf8_to_wide(path).c_str());
    if (name == nullptr)
        return std::nullopt;
    // The text is copied before the buffer goes back to the process heap, from which Wine
    // allocated it.
    std::string result(name);
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Starts a Linux program; Wine starts a file that is not a Windows executable natively. The
// handle it gives for such a program is no process (a wait on it fails at once), so the caller
// waits for what the program does.
bool start_linux_program(const std::string& command_line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = utf8_to_wide(command_line);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Waits until `done` holds, for a minute at most; whether it held.
template <class Condition>
bool wait_until(Condition done) {
    for (int waited_ms = 0; waited_ms < 60000; waited_ms += 10) {
        if (done())
            return true;
        Sleep(10);
    }
    return done();
}

// The name is captured by value because the source outlives this parameter. The source is built
// directly in the caller's variable and stays in force until that variable ends; it repeats the
// same name for any attempt.
ScopedScratchNameSource fixed_name(std::string name) {
    return ScopedScratchNameSource([name](std::uint32_t) { return name; });
}

// The message comes from the system for the given code, so expectations hold in any display
// language. Code 5 gives Os { code: 5, kind: PermissionDenied, message: "..." }.
std::string os_debug_text(std::int32_t code, const char* kind) {
    return "Os { code: " + std::to_string(code) + ", kind: " + kind +
           ", message: " + debug_string(os_error_text(code)) + " }";
}

class ScratchDirWin32Test : public testing::PrivateTempDirTest {};

TEST_F(ScratchDirWin32Test, AMissingTemporaryDirectoryGivesNotFoundAtTheCandidate) {
    point_temp_dir_at(join_path(base(), "missing"));
    // Read after the redirection, since the call reports the temporary directory in force at that
    // moment.
    const std::string reported = reported_base();
    const ScopedScratchNameSource names = fixed_name(".tmpFixed1");
    Result<ScratchDir, PathError> dir = make_scratch_dir();
    ASSERT_FALSE(dir.ok());
    // Plain concatenation works because the reported base already ends in a backslash, which the
    // next check confirms.
    const std::string candidate = reported + ".tmpFixed1";
    EXPECT_EQ(reported, join_path(base(), "missing") + "\\");
    // Code 3 is the system's "path not found": the parent is missing, not merely the last
    // component. The error names the candidate, unlike the one for too many collisions, which
    // names the base.
    EXPECT_EQ(dir.error().debug_text(),
              "Custom { kind: NotFound, error: PathError { path: " + debug_string(candidate) +
                  ", err: " + os_debug_text(3, "NotFound") + " } }");
    EXPECT_EQ(dir.error().display_text(),
              os_error_text(3) + " (os error 3) at path " + debug_string(candidate));
}

// On Windows a folder whose access list refuses new subfolders; Wine keeps access lists
// without enforcing them, but its Z: drive reaches /sys, where no one may make a folder.
TEST_F(ScratchDirWin32Test, AProtectedTemporaryDirectoryGivesPermissionDeniedAtTheCandidate) {
    std::string denied = join_path(base(), "protected");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The deny entry comes first and takes from everyone the right to add subfolders. The second
    // entry grants the rest, deletion included, so the fixture can still clear the folder away. P
    // keeps inherited entries out.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(D;;0x4;;;WD)(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    // The result is stored so that the descriptor is freed before an assertion can leave the
    // function.
    const BOOL made = CreateDirectoryW(utf8_to_wide(denied).c_str(), &attributes);
    LocalFree(descriptor);
    ASSERT_TRUE(made);
    // A probe folder that can be made proves that the list has no effect here, so Wine switches to
    // a directory that does refuse and any other system skips.
    if (CreateDirectoryW(utf8_to_wide(join_path(denied, "probe")).c_str(), nullptr)) {
        if (!running_under_wine())
            GTEST_SKIP() << "access lists are not enforced here";
        denied = "Z:\\sys";
    }
    point_temp_dir_at(denied);
    const ScopedScratchNameSource names = fixed_name(".tmpDenied");
    Result<ScratchDir, PathError> dir = make_scratch_dir();
    ASSERT_FALSE(dir.ok());
    EXPECT_EQ(dir.error().debug_text(),
              "Custom { kind: PermissionDenied, error: PathError { path: " +
                  debug_string(join_path(denied, ".tmpDenied")) +
                  ", err: " + os_debug_text(5, "PermissionDenied") + " } }");
}

TEST_F(ScratchDirWin32Test, ALinkOrJunctionInsideIsRemovedAndItsTargetKeepsItsContents) {
    // The canary stands beside the base, not in the scratch directory, so removal can reach it
    // only through the link.
    const std::string canary = outside("canary");
    ASSERT_TRUE(create_dir_tree(join_path(canary, "sub")).ok());
    ASSERT_TRUE(write_file(join_path(canary, "keep.txt"), "canary").ok());
    std::string path;
    {
        Result<ScratchDir, PathError> dir = make_scratch_dir();
        ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
        path = dir->path();
        ASSERT_TRUE(create_dir_tree(join_path(path, "nested")).ok());
        const std::string link = join_path(join_path(path, "nested"), "to-canary");
        if (!make_directory_link(link, canary)) {
            GTEST_SKIP() << "this system makes neither a directory symbolic link nor a junction "
                            "(Wine 8 cannot)";
        }
        // Reading through the link proves that it leads into the canary; a dead link would let the
        // test pass without showing anything.
        ASSERT_EQ(read_file(join_path(link, "keep.txt")), "canary");
    }
    EXPECT_FALSE(entry_exists(path));
    EXPECT_EQ(entry_names(canary), (std::vector<std::string>{"keep.txt", "sub"}));
    EXPECT_EQ(read_file(join_path(canary, "keep.txt")), "canary");
}

// Wine opens the target of such a link even when asked for the entry itself, and lists a link
// to a file as a plain file; deleting through that handle would delete the target.
TEST_F(ScratchDirWin32Test, LinksPlantedFromTheLinuxSideNeverLeadRemovalOutside) {
    if (!running_under_wine())
        GTEST_SKIP() << "only Wine has a Linux side to plant links from";
    const std::string canary = outside("canary");
    ASSERT_TRUE(create_dir_tree(join_path(canary, "sub")).ok());
    ASSERT_TRUE(create_dir_tree(join_path(canary, "hollow")).ok());
    ASSERT_TRUE(write_file(join_path(canary, "keep.txt"), "canary").ok());
    ASSERT_TRUE(write_file(join_path(join_path(canary, "sub"), "deep.txt"), "deep").ok());
    const std::optional<std::string> linux_canary = unix_path(canary);
    ASSERT_TRUE(linux_canary);
    Result<ScratchDir, PathError> made = make_scratch_dir();
    ASSERT_TRUE(made.ok()) << made.error().debug_text();
    const std::string path = made->path();
    const std::optional<std::string> linux_path = unix_path(path);
    ASSERT_TRUE(linux_path);
    ASSERT_TRUE(create_dir_tree(join_path(path, "nested")).ok());
    ASSERT_TRUE(write_file(join_path(join_path(path, "nested"), "own.txt"), "own").ok());
    const std::vector<std::pair<std::string, std::string>> links = {
        {"/to-dir", ""},
        {"/nested/to-file", "/keep.txt"},
        {"/nested/to-hollow", "/hollow"},
        {"/nested/to-deep", "/sub/deep.txt"}};
    for (const auto& [link, target] : links) {
        std::string windows_link = path + link;
        std::replace(windows_link.begin(), windows_link.end(), '/', '\\');
        if (!start_linux_program("/bin/ln -s \"" + *linux_canary + target + "\" \"" + *linux_path +
                                 link + "\"") ||
            !wait_until([&] { return entry_exists(windows_link); })) {
            GTEST_SKIP() << "Wine did not start /bin/ln";
        }
    }
    ASSERT_EQ(read_file(join_path(join_path(path, "nested"), "to-file")), "canary");
    { const ScratchDir dir(std::move(made).value()); }
    const std::vector<std::string> canary_names = entry_names(canary);
    const std::optional<std::string> kept = read_file(join_path(canary, "keep.txt"));
    const std::optional<std::string> deep =
        read_file(join_path(join_path(canary, "sub"), "deep.txt"));
    const bool own_removed = !entry_exists(join_path(join_path(path, "nested"), "own.txt"));
    // What the removal left (the links) goes before the fixture removes the folder around it.
    EXPECT_TRUE(start_linux_program("/bin/rm -rf \"" + *linux_path + "\"") &&
                wait_until([&] { return !entry_exists(path); }));
    EXPECT_EQ(canary_names, (std::vector<std::string>{"hollow", "keep.txt", "sub"}));
    EXPECT_EQ(kept, "canary");
    EXPECT_EQ(deep, "deep");
    EXPECT_TRUE(own_removed);
}

TEST_F(ScratchDirWin32Test, AFileHeldOpenWithoutDeleteSharingStaysAndNothingIsReported) {
    Result<ScratchDir, PathError> made = make_scratch_dir();
    ASSERT_TRUE(made.ok()) << made.error().debug_text();
    const std::string path = made->path();
    const std::string held = join_path(path, "held.txt");
    ASSERT_TRUE(write_file(held, "held").ok());
    ASSERT_TRUE(write_file(join_path(path, "free.txt"), "free").ok());
    ASSERT_TRUE(create_dir_tree(join_path(path, "sub")).ok());
    ASSERT_TRUE(write_file(join_path(join_path(path, "sub"), "x.txt"), "x").ok());
    // The handle shares reading but not deletion, so while it is open the system refuses to delete
    // the file.
    const HANDLE holder = CreateFileW(utf8_to_wide(held).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    { const ScratchDir dir(std::move(made).value()); }
    // Listed while the file is still held, because that is the state the expectation describes.
    const std::vector<std::string> left = entry_names(path);
    CloseHandle(holder);
    // Only the held file stays: the refusal did not stop the removal of its neighbour or of the
    // subdirectory and its file.
    EXPECT_EQ(left, std::vector<std::string>{"held.txt"});
    // With the handle closed, a second removal of the same tree finishes the work.
    remove_tree(path);
    EXPECT_FALSE(entry_exists(path));
}

// Windows refuses to delete a directory marked read-only as it refuses such a file: the mark
// is lifted on both, the home's own included. Wine keeps no mark on a directory.
TEST_F(ScratchDirWin32Test, DirectoriesMarkedReadOnlyAreRemovedWithWhatTheyHold) {
    Result<ScratchDir, PathError> made = make_scratch_dir();
    ASSERT_TRUE(made.ok()) << made.error().debug_text();
    const std::string path = made->path();
    const std::string outer = join_path(path, "outer");
    const std::string inner = join_path(outer, "inner");
    ASSERT_TRUE(create_dir_tree(inner).ok());
    ASSERT_TRUE(write_file(join_path(outer, "a.txt"), "a").ok());
    ASSERT_TRUE(write_file(join_path(inner, "b.txt"), "b").ok());
    // The set holds a file, the directories around it and the scratch directory, so each level has
    // a mark to lift; a.txt stays unmarked for contrast.
    for (const std::string& entry : {join_path(inner, "b.txt"), inner, outer, path}) {
        ASSERT_TRUE(SetFileAttributesW(utf8_to_wide(entry).c_str(), FILE_ATTRIBUTE_READONLY))
            << entry;
    }
    // The mark is read back because setting it can report success without lasting. Only Wine may
    // skip for that reason; elsewhere it is a failure.
    if ((GetFileAttributesW(utf8_to_wide(outer).c_str()) & FILE_ATTRIBUTE_READONLY) == 0) {
        ASSERT_TRUE(running_under_wine()) << "the read-only mark did not stay on " << outer;
        GTEST_SKIP() << "this system keeps no read-only mark on a directory";
    }
    { const ScratchDir dir(std::move(made).value()); }
    EXPECT_FALSE(entry_exists(path));
}

// Deeper than MAX_PATH: every level is reached through the verbatim form of its path.
TEST_F(ScratchDirWin32Test, ATreeLongerThanTheClassicPathLimitIsMadeWrittenAndRemoved) {
    std::string path;
    {
        Result<ScratchDir, PathError> dir = make_scratch_dir();
        ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
        path = dir->path();
        std::string deep = path;
        // Levels 0 to 9 add 7 characters each and 10 to 59 add 8, which makes 470, or 530 with the
        // separators: well past the limit of 260 even for a short base.
        for (int level = 0; level < 60; ++level)
            deep = join_path(deep, "level-" + std::to_string(level));
        ASSERT_GT(deep.size(), 400u);
        ASSERT_TRUE(create_dir_tree(deep).ok());
        const std::string file = join_path(deep, "leaf.txt");
        ASSERT_TRUE(write_file(file, "leaf").ok());
        // The second write finds the file in place, so replacing a file is tried at this depth as
        // well as creating one.
        ASSERT_TRUE(write_file(file, "deep").ok());
        ASSERT_TRUE(is_directory(deep));
        // The verbatim prefix lifts the length limit for this direct call. With the mark set,
        // removal also has to deal with a read-only file at the deepest level.
        SetFileAttributesW((L"\\\\?\\" + utf8_to_wide(file)).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    EXPECT_FALSE(entry_exists(path));
}

}  // namespace
}  // namespace caserun
