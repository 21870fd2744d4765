// The POSIX half of test_platform.h; holds no tests.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>

#include "selftest/support/test_platform.h"

namespace caserun::testing {

std::size_t open_handle_count() {
    std::size_t count = 0;
    DIR* directory = ::opendir("/proc/self/fd");
    if (directory == nullptr) {
        ADD_FAILURE() << "/proc/self/fd cannot be read";
        return 0;
    }
    while (const dirent* entry = ::readdir(directory)) {
        // Skips "." and ".."; the other entries are named by descriptor number.
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(directory);
    return count - 1;  // the directory's own descriptor
}

std::vector<std::string> foreign_inheritance(const tool_double::Record& record) {
    std::vector<std::string> findings;
    bool standard[3] = {false, false, false};
    for (const auto& fields : record.all("open")) {
        const std::string target = tool_double::from_hex(fields.at(1));
        const bool is_standard = fields[0] == "0" || fields[0] == "1" || fields[0] == "2";
        // A standard descriptor that is no pipe is reported twice: 1 open on /dev/null gives
        // "descriptor 1 -> /dev/null" here and "no pipe on descriptor 1" below. One that is closed
        // has no entry and gives only the second.
        if (is_standard && target.starts_with("pipe:[")) {
            // The index stays within the array, since only "0", "1" and "2" get here.
            standard[std::stoi(fields[0])] = true;
        } else {
            findings.push_back("descriptor " + fields[0] + " -> " + target);
        }
    }
    for (int stream = 0; stream < 3; ++stream) {
        if (!standard[stream])
            findings.push_back("no pipe on descriptor " + std::to_string(stream));
    }
    return findings;
}

std::size_t large_transfer_bytes() {
    return std::size_t{256} << 20;
}

int failed_start_repetitions() {
    return 1000;
}

int thread_error_code() {
    return EAGAIN;
}

bool child_processes_remain() {
    errno = 0;
    // Only ECHILD means that no child is left: a running child gives 0 and an ended one its id,
    // both true. The call reaps that ended child, so asking again may give false.
    return !(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

}  // namespace caserun::testing
