/*
 * Connects the process interface to POSIX descriptors and the environment. Reads and writes loop,
 * because one call may move fewer bytes than asked. A read error is returned as a `Failure`, while
 * a write error silently ends the output.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "vorn/interrupt_retry_posix.h"
#include "vorn/process_io.h"

namespace vorn {

namespace {

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written =
            retry_on_interrupt([&] { return write(fd, bytes.data(), bytes.size()); });
        if (written <= 0) {
            return;  // Nobody is left to tell.
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::vector<std::string> command_arguments(int argc, char** argv) {
    // `std::min` covers an `argc` of 0, where starting at `argv + 1` would pass the end of the
    // range.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

Result<std::string> read_standard_input(std::size_t limit) {
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < limit) {
        // Keeps `bytes` within `limit`: for 20000 the first read asks for 16384 and, if that is
        // filled, the next for 3616.
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t got = retry_on_interrupt([&] { return read(STDIN_FILENO, buffer, wanted); });
        // A closed standard input gives `EBADF` on the first read and counts as empty input.
        if (got < 0 && errno == EBADF && bytes.empty()) {
            break;
        }
        if (got < 0) {
            return Failure{std::generic_category().message(errno)};
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

void write_standard_output(std::string_view bytes) {
    write_all(STDOUT_FILENO, bytes);
}

void write_standard_error(std::string_view bytes) {
    write_all(STDERR_FILENO, bytes);
}

}  // namespace vorn
