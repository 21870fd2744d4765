#pragma once
// The tool doubles a fault-table row caused, found by the files they leave in a folder of the
// test's (see DOUBLE_PID_DIR), and waiting on the world outside the test.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace caserun::testing {

/// A double the suite started: its process id and when it started, since a process id is soon
/// given to another process once the first has ended.
struct Recorded {
    std::uint64_t pid = 0;
    unsigned long long start = 0;
};

/// Every double that recorded itself in `directory` (a file being written is under a dot name).
inline std::vector<Recorded> recorded_pids(const std::filesystem::path& directory) {
    std::vector<Recorded> tools;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("."))
            continue;
        Recorded tool;
        tool.pid = std::stoull(name);
        std::ifstream(entry.path()) >> tool.start;
        tools.push_back(tool);
    }
    return tools;
}

/// Polls a condition of the world outside this process; the limit only keeps a broken suite
/// from hanging the test.
template <class Condition>
bool eventually(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace caserun::testing
