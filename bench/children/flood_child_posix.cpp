// Writes BYTES bytes of the value VALUE (default 'x') to standard output and as many to
// standard error at the same time, in 64 KiB writes, without ever reading its input; then
// exits with STATUS (default 0).
// Usage: bench_flood_child BYTES [VALUE [STATUS]]
// Started as `vorn` (by the suite, whose first argument is not a number), it takes BYTES,
// VALUE and STATUS from BENCH_FLOOD_BYTES, BENCH_FLOOD_VALUE and BENCH_FLOOD_STATUS. With
// BENCH_FLOOD_MARKER set, standard error starts with the line "NEW-ALARM-SCHEDULED" (counted in
// BYTES), as a tool's marker line comes before its flood.

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t write_size = 64 * 1024;

bool write_all(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool flood(int descriptor, unsigned long long total, char value, const std::string& first) {
    const std::size_t lead = first.size() < total ? first.size() : static_cast<std::size_t>(total);
    if (!write_all(descriptor, first.data(), lead))
        return false;
    total -= lead;
    const std::vector<char> block(write_size, value);
    while (total > 0) {
        const std::size_t size = total < write_size ? static_cast<std::size_t>(total) : write_size;
        const ssize_t written = ::write(descriptor, block.data(), size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        total -= static_cast<unsigned long long>(written);
    }
    return true;
}

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const bool as_tool = argc < 2 || std::isdigit(static_cast<unsigned char>(argv[1][0])) == 0;
    const char* bytes = as_tool ? setting("BENCH_FLOOD_BYTES") : argv[1];
    const char* value_text =
        as_tool ? setting("BENCH_FLOOD_VALUE") : (argc > 2 ? argv[2] : nullptr);
    const char* status_text =
        as_tool ? setting("BENCH_FLOOD_STATUS") : (argc > 3 ? argv[3] : nullptr);
    const unsigned long long total = bytes != nullptr ? std::strtoull(bytes, nullptr, 10) : 0;
    const char value =
        static_cast<char>(value_text != nullptr ? std::strtol(value_text, nullptr, 10) : 'x');
    const int status =
        status_text != nullptr ? static_cast<int>(std::strtol(status_text, nullptr, 10)) : 0;
    const std::string marker = setting("BENCH_FLOOD_MARKER") ? "NEW-ALARM-SCHEDULED\n" : "";
    bool error_ok = false;
    std::thread error_writer([&] { error_ok = flood(2, total, value, marker); });
    const bool output_ok = flood(1, total, value, "");
    error_writer.join();
    return output_ok && error_ok ? status : 1;
}
