#pragma once
// What the tool double does, and the record it writes, shared by the double and the tests that
// start it.
//
// The double ignores its arguments; its environment says what to do, in this order:
//   DOUBLE_GRANDCHILD_MS=<ms>   start a grandchild that holds the output pipes for <ms>, then
//                               writes DOUBLE_GRANDCHILD_STDOUT_HEX to standard output and ends
//   DOUBLE_DAEMON_MS=<ms>       start a grandchild that holds none of the tool's streams
//                               (POSIX: in a session of its own), that lives for <ms>; with
//                               DOUBLE_PID_DIR, go on once it has recorded itself; with
//                               DOUBLE_DAEMON_HOLDS_OUTPUTS=1 (POSIX), it holds the tool's
//                               output pipes instead, out of the reach of the tool's group
//   DOUBLE_BREAKAWAY_DIR=<dir>  Windows: start a grandchild that leaves the tool's job
//                               (`CREATE_BREAKAWAY_FROM_JOB`) and holds none of its streams,
//                               records itself in <dir> as below and lives for
//                               DOUBLE_BREAKAWAY_MS; go on once it has recorded itself; where
//                               the system refuses it, write "breakaway refused: <error>" and a
//                               line end to standard error and exit with 1 (POSIX: nothing)
//   DOUBLE_READ_STDIN=1         read standard input to end of file
//   DOUBLE_RECORD=<file>        write the record below to <file>
//   DOUBLE_LEAVE_IN_HOME=<path>=<octal mode>,...   make each directory below $HOME with a
//                               file "entry" in it, then give each its mode, the last first;
//                               "." is $HOME itself
//   DOUBLE_BIND_INTO_HOME=<dir> POSIX: bind <dir> at $HOME/mnt (needs a mount namespace and
//                               the right to mount)
//   DOUBLE_ORPHANS=<n>          POSIX: leave n processes orphaned (their parent ends at once),
//                               each living DOUBLE_ORPHAN_MS, recorded as DOUBLE_PID_DIR records
//                               but in DOUBLE_ORPHAN_PID_DIR
//   DOUBLE_TTY_READ=1           POSIX: read one line from the terminal (/dev/tty)
//   DOUBLE_TTY_WRITE_HEX=<hex>  POSIX: write these bytes to the terminal (/dev/tty)
//   DOUBLE_STOP_SIGNAL=<n>      POSIX: raise signal n (a stop signal stops the double)
//   DOUBLE_WRITE_AFTER_FILE=<file>   wait until <file> exists before writing any output
//   DOUBLE_STDOUT_HEX=<hex>     write these bytes to standard output, then
//   DOUBLE_STDOUT_COUNT=<n>     n filler bytes (`filler_bytes(n, 0)`; with DOUBLE_FILL_HEX=<hh>,
//                               n bytes of that value)
//   DOUBLE_STDERR_HEX, DOUBLE_STDERR_COUNT   the same for standard error (`filler_bytes(n, 1)`)
//   DOUBLE_SLEEP_MS=<ms>        sleep
//   DOUBLE_SIGNAL=<n>           POSIX: end by signal n
//   DOUBLE_EXIT_CODE=<n>        exit with code n (an unsigned 32-bit number; default 0)
//
// For the suite's fault tests, which need to find every double they caused and to make one
// case end before the others (read first of all, before the list above):
//   DOUBLE_PID_DIR=<dir>        create a file in <dir> named after the process id, holding
//                               `process_start()` in decimal (numbers are reused); the
//                               grandchildren above do the same
//   DOUBLE_QUICK_ARG=<text>     when one of the arguments is <text>: skip DOUBLE_SLEEP_MS, after
//   DOUBLE_QUICK_AFTER_FILE=<file>   waiting (when set) until <file> exists
//
// The record has one fact per line: a key, a blank, and fields separated by blanks. Texts are
// written in lower-case hex, so that every byte survives; an empty text is an empty field.
//   arg <hex>            each element of the argument vector, the program first (Windows: as
//                        CommandLineToArgvW splits the command line)
//   command_line <hex>   Windows: GetCommandLineW, as UTF-8
//   env <hex>            each NAME=value, in the order the environment lists them
//   cwd <hex>            the current directory
//   stdin <hex>          the bytes read from standard input (only with DOUBLE_READ_STDIN)
//   open <fd> <hex>      POSIX: each open descriptor and what /proc/self/fd says it is
//   signals <ignored> <blocked>   POSIX: masks (bit n-1 for signal n) in hex
//   standard <0|1|2> <value>      Windows: the values of the three standard handles
//   inheritable <value> <type> <hex>   Windows: each inheritable handle, its GetFileType and
//                        its file or pipe name (empty when the platform tells none)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tool_double {

inline std::string to_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0xF]);
    }
    return hex;
}

inline std::string from_hex(std::string_view hex) {
    const auto value = [](char c) -> unsigned {
        if (c >= '0' && c <= '9')
            return static_cast<unsigned>(c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<unsigned>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return static_cast<unsigned>(c - 'A' + 10);
        return 0;
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(value(hex[i]) << 4 | value(hex[i + 1])));
    }
    return bytes;
}

/// `count` bytes of a pattern that repeats only every 251 * 256 bytes and differs per `seed`,
/// so that a lost, doubled or reordered stretch shows; `offset` continues an earlier piece.
inline std::string filler_bytes(std::size_t count, unsigned seed, std::size_t offset = 0) {
    constexpr std::size_t period = 251 * 256;
    std::string cycle(2 * period, '\0');
    for (std::size_t at = 0; at < cycle.size(); ++at) {
        cycle[at] = static_cast<char>((at % 251) ^ ((at / 251) & 0xFF) ^ (seed * 0x5Bu));
    }
    std::string bytes;
    bytes.reserve(count);
    std::size_t start = offset % period;
    while (bytes.size() < count) {
        const std::size_t piece = std::min(count - bytes.size(), period);
        bytes.append(cycle, start, piece);
        start = (start + piece) % period;
    }
    return bytes;
}

/// One parsed record: the fields of each line, per key, in the order written.
struct Record {
    std::map<std::string, std::vector<std::vector<std::string>>, std::less<>> facts;

    /// The fields of every line with `key`.
    const std::vector<std::vector<std::string>>& all(std::string_view key) const {
        static const std::vector<std::vector<std::string>> none;
        const auto found = facts.find(key);
        return found == facts.end() ? none : found->second;
    }
    /// The decoded first field of every line with `key`.
    std::vector<std::string> texts(std::string_view key) const {
        std::vector<std::string> decoded;
        for (const auto& fields : all(key))
            decoded.push_back(fields.empty() ? "" : from_hex(fields[0]));
        return decoded;
    }
};

inline Record parse_record(std::string_view text) {
    Record record;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::size_t blank = line.find(' ');
        std::string key(line.substr(0, blank));
        std::vector<std::string> fields;
        while (blank != std::string_view::npos) {
            line.remove_prefix(blank + 1);
            blank = line.find(' ');
            fields.emplace_back(line.substr(0, blank));
        }
        record.facts[key].push_back(std::move(fields));
    }
    return record;
}

}  // namespace tool_double
