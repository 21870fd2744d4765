// Stands in for `vorn` in one case of the suite: copies `$HOME/.claude/settings.json` to the
// file PROBE_SETTINGS_COPY names, reads standard input to its end, and reports what a tool
// that took the body would: `NEW-ALARM-SCHEDULED` on standard error and status 0. Any step
// that fails ends it with status 2.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>

int main() {
    const char* home = std::getenv("HOME");
    const char* copy = std::getenv("PROBE_SETTINGS_COPY");
    if (home == nullptr || copy == nullptr)
        return 2;
    std::ifstream settings(std::string(home) + "/.claude/settings.json", std::ios::binary);
    if (!settings)
        return 2;
    const std::string text{std::istreambuf_iterator<char>(settings),
                           std::istreambuf_iterator<char>()};
    std::ofstream out(copy, std::ios::binary);
    if (!(out << text))
        return 2;
    std::cin.ignore(std::numeric_limits<std::streamsize>::max());
    std::cerr << "NEW-ALARM-SCHEDULED probe\n";
    return 0;
}
