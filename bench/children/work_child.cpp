// Keeps one processor busy for the given number of milliseconds (default 20), then exits 0:
// a stand-in for a tool that does real work.

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    const long milliseconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    volatile unsigned long spins = 0;
    while (std::chrono::steady_clock::now() < end)
        spins = spins + 1;
    return 0;
}
