#pragma once
// What every benchmark program shares: a clock, its command-line options, and one JSON line of
// results on standard output for the driver script to read.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

/// Seconds from `start` until now.
inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// `--name value` options; a missing option gives its fallback.
class Options {
  public:
    Options(int argc, char** argv) : arguments_(argv + 1, argv + argc) {}

    std::string text(std::string_view name, std::string fallback) const {
        for (std::size_t i = 0; i + 1 < arguments_.size(); ++i) {
            if (arguments_[i] == name)
                return arguments_[i + 1];
        }
        return fallback;
    }
    unsigned long long number(std::string_view name, unsigned long long fallback) const {
        const std::string value = text(name, std::string());
        return value.empty() ? fallback : std::strtoull(value.c_str(), nullptr, 10);
    }

  private:
    std::vector<std::string> arguments_;
};

/// One line `{"name": value, ...}` on standard output.
class ResultLine {
  public:
    ResultLine& add(const char* name, double value) {
        fields_.emplace_back(name, std::to_string(value));
        return *this;
    }
    ResultLine& add(const char* name, const std::string& value) {
        fields_.emplace_back(name, "\"" + value + "\"");
        return *this;
    }
    void print() const {
        std::string line = "{";
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (i != 0)
                line += ", ";
            line += "\"" + fields_[i].first + "\": " + fields_[i].second;
        }
        line += "}\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }

  private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

/// Ends the benchmark with a message on standard error and status 1.
[[noreturn]] inline void die(const std::string& message) {
    std::fprintf(stderr, "benchmark failed: %s\n", message.c_str());
    std::exit(1);
}

}  // namespace bench
