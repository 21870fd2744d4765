#pragma once
// What every fuzz target shares: the entry point libFuzzer and the replay runner call, and the
// check that turns a broken invariant into a crash both of them report.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

/// Runs the target over one input; always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace caserun::fuzz {

/// Stops the process with `what` on standard error when `holds` is false. An abort is what
/// libFuzzer records as a crash and what fails the replay test.
inline void check_invariant(bool holds, std::string_view what) {
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

/// The input as text.
inline std::string_view input_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace caserun::fuzz
