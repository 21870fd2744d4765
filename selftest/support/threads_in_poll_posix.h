#pragma once
// How many threads of a process wait in poll, as /proc shows them: a suite's case threads do
// once their tool is started and handed to the keeper, which a test that kills the suite relies
// on (a tool started but not yet handed over outlives a kill of the suite). The suite's
// interrupt watcher, which waits in poll from the start, is not counted.

#include <sys/syscall.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace caserun::testing {

inline std::size_t threads_in_poll(pid_t pid) {
    std::size_t waiting = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code gone;
    for (const std::filesystem::directory_entry& task :
         std::filesystem::directory_iterator(tasks, gone)) {
        std::ifstream call(task.path() / "syscall");
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        long number = -1;
        if (call >> number && (number == SYS_poll || number == SYS_ppoll) && name != "interrupts")
            ++waiting;
    }
    return waiting;
}

}  // namespace caserun::testing
