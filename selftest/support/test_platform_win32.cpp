// The Windows half of test_platform.h; holds no tests.

#include <gtest/gtest.h>

#include <set>

#include "base/win32_headers.h"
#include "selftest/helpers/tool_double/process_handles_win32.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {

std::size_t open_handle_count() {
    const std::size_t count = tool_double::process_handles().size();
    if (count == 0)
        ADD_FAILURE() << "the system's handle table cannot be read";
    return count;
}

namespace {

// The handles of the test process that any child inherits: its own standard handles, as it
// inherited them.
std::set<std::string> own_inheritable_handles() {
    std::set<std::string> values;
    for (const tool_double::ProcessHandle& handle : tool_double::process_handles()) {
        if (handle.inheritable)
            values.insert(std::to_string(handle.value));
    }
    return values;
}

}  // namespace

// A tool end of another run would show as an extra inheritable pipe. Windows cannot name a
// pipe whose other end is closed, so pipes are told apart by value: with no run under way, the
// test process holds no inheritable pipe but what it inherited itself. Files that the C
// runtime opens on other threads are inheritable and may reach a tool; the launcher cannot
// keep those out without an explicit handle list, so disk files are not counted here.
std::vector<std::string> foreign_inheritance(const tool_double::Record& record) {
    const std::set<std::string> own = own_inheritable_handles();
    std::set<std::string> standard;
    for (const auto& fields : record.all("standard"))
        standard.insert(fields.at(1));
    std::vector<std::string> findings;
    if (standard.size() != 3)
        findings.push_back("the standard handles are not three distinct handles");
    std::set<std::string> inherited_standard;
    for (const auto& fields : record.all("inheritable")) {
        const bool is_pipe = fields.at(1) == std::to_string(FILE_TYPE_PIPE);
        if (standard.count(fields[0]) != 0) {
            if (is_pipe)
                inherited_standard.insert(fields[0]);
        } else if (is_pipe && own.count(fields[0]) == 0) {
            findings.push_back("pipe handle " + fields[0] + " " +
                               tool_double::from_hex(fields.at(2)));
        }
    }
    for (const std::string& value : standard) {
        if (inherited_standard.count(value) == 0)
            findings.push_back("standard handle " + value + " is no inherited pipe");
    }
    return findings;
}

std::size_t large_transfer_bytes() {
    return std::size_t{16} << 20;
}

int failed_start_repetitions() {
    return 100;
}

int thread_error_code() {
    return ERROR_NOT_ENOUGH_MEMORY;
}

bool child_processes_remain() {
    return false;
}

}  // namespace caserun::testing
