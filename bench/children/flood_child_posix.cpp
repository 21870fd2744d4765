// Writes BYTES bytes of the value VALUE (default 'x') to standard output and as many to
// standard error at the same time, in 64 KiB writes, without ever reading its input; then
// exits with STATUS (default 0).
// Usage: bench_flood_child BYTES [VALUE [STATUS]]

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t write_size = 64 * 1024;

bool flood(int descriptor, unsigned long long total, char value) {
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

}  // namespace

int main(int argc, char** argv) {
    const unsigned long long total = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0;
    const char value = static_cast<char>(argc > 2 ? std::strtol(argv[2], nullptr, 10) : 'x');
    const int status = argc > 3 ? static_cast<int>(std::strtol(argv[3], nullptr, 10)) : 0;
    bool error_ok = false;
    std::thread error_writer([&] { error_ok = flood(2, total, value); });
    const bool output_ok = flood(1, total, value);
    error_writer.join();
    return output_ok && error_ok ? status : 1;
}
