// A stand-in for a tool: does what its environment says (see record_format.h), so the launcher
// tests and the suite's failure tests can choose every byte and the exit status.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "selftest/helpers/tool_double/double_platform.h"
#include "selftest/helpers/tool_double/record_format.h"

namespace tool_double {

namespace {

std::uint32_t number(const char* name) {
    const std::optional<std::string> text = variable(name);
    if (!text || text->empty())
        return 0;
    return static_cast<std::uint32_t>(std::stoull(*text));
}

void write_stream(int stream, const char* hex_name, const char* count_name) {
    if (std::optional<std::string> hex = variable(hex_name))
        write_output(stream, from_hex(*hex));
    // In pieces, so that hundreds of megabytes never sit in memory at once.
    const std::size_t count = number(count_name);
    const std::optional<std::string> fill = variable("DOUBLE_FILL_HEX");
    constexpr std::size_t piece = 1 << 20;
    for (std::size_t done = 0; done < count; done += piece) {
        const std::size_t size = count - done < piece ? count - done : piece;
        write_output(stream, fill ? std::string(size, from_hex(*fill).at(0))
                                  : filler_bytes(size, static_cast<unsigned>(stream - 1), done));
    }
}

void wait_for_file(const char* name) {
    if (std::optional<std::string> file = variable(name)) {
        while (!std::filesystem::exists(*file))
            sleep_ms(5);
    }
}

// What real tools leave in a home: read-only caches, directories nobody may list, a home
// that is closed to everyone.
void leave_in_home() {
    const std::optional<std::string> home = variable("HOME");
    const std::optional<std::string> list = variable("DOUBLE_LEAVE_IN_HOME");
    if (!home || !list)
        return;
    std::vector<std::pair<std::filesystem::path, std::filesystem::perms>> modes;
    for (std::size_t start = 0; start < list->size();) {
        std::size_t end = list->find(',', start);
        if (end == std::string::npos)
            end = list->size();
        const std::string item = list->substr(start, end - start);
        const std::size_t equals = item.find('=');
        const std::filesystem::path path = std::filesystem::path(*home) / item.substr(0, equals);
        if (item.substr(0, equals) != ".") {
            std::filesystem::create_directories(path);
            std::ofstream(path / "entry", std::ios::binary) << "x";
        }
        modes.emplace_back(path, static_cast<std::filesystem::perms>(
                                     std::stoul(item.substr(equals + 1), nullptr, 8)));
        start = end + 1;
    }
    for (auto it = modes.rbegin(); it != modes.rend(); ++it)
        std::filesystem::permissions(it->first, it->second);
}

// Fault tests: the behaviours that let a test find the doubles it started and make one case
// end before the others.

bool is_quick(int argc, char** argv) {
    const std::optional<std::string> quick = variable("DOUBLE_QUICK_ARG");
    if (!quick)
        return false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == *quick) {
            wait_for_file("DOUBLE_QUICK_AFTER_FILE");
            return true;
        }
    }
    return false;
}

}  // namespace

void record_process_id(const char* directory_variable) {
    if (std::optional<std::string> directory = variable(directory_variable)) {
        // Written under a dot name and renamed, so that a file under the number always holds
        // the start.
        const std::filesystem::path file =
            std::filesystem::path(*directory) / std::to_string(process_id());
        const std::filesystem::path partial =
            std::filesystem::path(*directory) / ("." + std::to_string(process_id()));
        std::ofstream(partial, std::ios::binary) << process_start();
        std::filesystem::rename(partial, file);
    }
}

void run_grandchild() {
    // For the tests that end a tool with everything it started: where to find the grandchild.
    if (std::optional<std::string> path = variable("DOUBLE_GRANDCHILD_PID_FILE"))
        std::ofstream(*path, std::ios::binary) << process_id();
    if (variable("DOUBLE_ROLE") == "breakaway") {
        record_process_id("DOUBLE_BREAKAWAY_DIR");
        sleep_ms(number("DOUBLE_BREAKAWAY_MS"));
        exit_with(0);
    }
    record_process_id();
    if (variable("DOUBLE_ROLE") == "daemon") {
        sleep_ms(number("DOUBLE_DAEMON_MS"));
        exit_with(0);
    }
    sleep_ms(number("DOUBLE_GRANDCHILD_MS"));
    if (std::optional<std::string> hex = variable("DOUBLE_GRANDCHILD_STDOUT_HEX")) {
        write_output(1, from_hex(*hex));
    }
    exit_with(0);
}

}  // namespace tool_double

int main(int argc, char** argv) {
    using namespace tool_double;
    if (variable("DOUBLE_ROLE") == "grandchild" || variable("DOUBLE_ROLE") == "daemon" ||
        variable("DOUBLE_ROLE") == "breakaway") {
        run_grandchild();
    }
    record_process_id();
    const bool quick = is_quick(argc, argv);
    if (variable("DOUBLE_GRANDCHILD_MS"))
        start_grandchild();
    // The tool goes on once the daemon has recorded itself, so that a test always finds it.
    if (variable("DOUBLE_DAEMON_MS")) {
        const std::uint64_t daemon = start_daemon();
        const std::optional<std::string> directory = variable("DOUBLE_PID_DIR");
        for (int wait = 0; daemon != 0 && directory && wait < 12000; ++wait) {
            if (std::filesystem::exists(std::filesystem::path(*directory) / std::to_string(daemon)))
                break;
            sleep_ms(5);
        }
    }
    // A process that leaves the tool's job: the tool fails as it would where the system
    // refuses that, and goes on once the process has recorded itself.
    if (std::optional<std::string> directory = variable("DOUBLE_BREAKAWAY_DIR")) {
        std::uint32_t error = 0;
        const std::uint64_t breakaway = start_breakaway(error);
        if (error != 0) {
            write_output(2, "breakaway refused: " + std::to_string(error) + "\n");
            exit_with(1);
        }
        for (int wait = 0; breakaway != 0 && wait < 12000; ++wait) {
            if (std::filesystem::exists(std::filesystem::path(*directory) /
                                        std::to_string(breakaway)))
                break;
            sleep_ms(5);
        }
    }

    std::optional<std::string> input;
    if (variable("DOUBLE_READ_STDIN"))
        input = read_input();
    if (std::optional<std::string> path = variable("DOUBLE_RECORD")) {
        // Gathered before the record file is opened, so that it is not among the open files.
        std::string record = platform_facts(argc, argv);
        if (input)
            record += "stdin " + to_hex(*input) + "\n";
        std::ofstream(*path, std::ios::binary) << record;
    }
    if (std::optional<std::string> source = variable("DOUBLE_BIND_INTO_HOME"))
        bind_directory(*source, variable("HOME").value_or(".") + "/mnt");
    leave_in_home();
    if (const std::uint32_t orphans = number("DOUBLE_ORPHANS")) {
        leave_orphans(orphans, number("DOUBLE_ORPHAN_MS"),
                      variable("DOUBLE_ORPHAN_PID_DIR").value_or("."));
    }
    if (variable("DOUBLE_TTY_READ") || variable("DOUBLE_TTY_WRITE_HEX"))
        use_terminal(variable("DOUBLE_TTY_READ").has_value(),
                     from_hex(variable("DOUBLE_TTY_WRITE_HEX").value_or("")));
    if (const std::uint32_t signal = number("DOUBLE_STOP_SIGNAL"))
        end_by_signal(static_cast<int>(signal));
    wait_for_file("DOUBLE_WRITE_AFTER_FILE");
    write_stream(1, "DOUBLE_STDOUT_HEX", "DOUBLE_STDOUT_COUNT");
    write_stream(2, "DOUBLE_STDERR_HEX", "DOUBLE_STDERR_COUNT");
    // For the tests that end a running tool: tells them that both outputs are written.
    if (std::optional<std::string> path = variable("DOUBLE_READY_FILE"))
        std::ofstream(*path, std::ios::binary) << "ready";
    if (!quick)
        sleep_ms(number("DOUBLE_SLEEP_MS"));
    if (const std::uint32_t signal = number("DOUBLE_SIGNAL"))
        end_by_signal(static_cast<int>(signal));
    exit_with(number("DOUBLE_EXIT_CODE"));
}
