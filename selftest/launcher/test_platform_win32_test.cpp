// The Windows half of test_platform.h; holds no tests.

#include <set>

#include "launcher/wide_text_win32.h"
#include "launcher/win32_headers.h"
#include "test_platform.h"

namespace caserun::testing {

// Wine does not count handles (GetProcessHandleCount answers 0), so every small handle value
// is tried: handle values are small multiples of four.
std::size_t open_handle_count() {
    std::size_t count = 0;
    for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

void set_variable(const std::string& name, const std::string& value) {
    SetEnvironmentVariableW(utf8_to_wide(name).c_str(), utf8_to_wide(value).c_str());
}

void remove_variable(const std::string& name) {
    SetEnvironmentVariableW(utf8_to_wide(name).c_str(), nullptr);
}

std::vector<std::string> foreign_inheritance(const tool_double::Record& record) {
    std::set<std::string> standard;
    for (const auto& fields : record.all("standard")) standard.insert(fields.at(1));
    std::vector<std::string> findings;
    std::set<std::string> seen;
    for (const auto& fields : record.all("inheritable")) {
        const std::string name = tool_double::from_hex(fields.at(2));
        if (standard.count(fields[0]) != 0) {
            if (name.starts_with("\\caserun-launch-")) seen.insert(fields[0]);
            continue;
        }
        // Files the C runtime opens are inheritable and may reach a tool; only the launcher's
        // own pipes are under its control.
        if (name.starts_with("\\caserun-launch-")) findings.push_back("handle " + fields[0] + " -> " + name);
    }
    for (const std::string& value : standard) {
        if (seen.count(value) == 0) findings.push_back("standard handle " + value + " is no launcher pipe");
    }
    return findings;
}

std::size_t large_transfer_bytes() { return std::size_t{16} << 20; }

int failed_start_repetitions() { return 100; }

int thread_error_code() { return ERROR_NOT_ENOUGH_MEMORY; }

bool child_processes_remain() { return false; }

}  // namespace caserun::testing
