#pragma once
// A controlled environment for tests of the command-line parser: the variables the parser reads
// are cleared for the lifetime of a `ParserEnvironment` and restored afterwards.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/options/environment_settings.h"

namespace caserun::testing {

/// The variable's raw value (WTF-8 on Windows), or nothing when it is absent.
std::optional<std::string> raw_variable(std::string_view name);
/// Sets (or, with nothing, removes) a variable of the test process; `value` may be any bytes
/// on POSIX and WTF-8 on Windows, so values that are not valid text can be made.
void set_raw_variable(std::string_view name, const std::optional<std::string>& value);

/// Clears every variable the parser reads, and the `others` named; restores them all when
/// destroyed.
class ParserEnvironment {
  public:
    explicit ParserEnvironment(std::initializer_list<std::string_view> others = {}) {
        for (const std::string_view name :
             {unstable_variable, no_capture_variable, shuffle_variable, shuffle_seed_variable,
              unit_time_variable, integration_time_variable, doctest_time_variable}) {
            clear(name);
        }
        for (const std::string_view name : others)
            clear(name);
    }
    ~ParserEnvironment() {
        for (const auto& [name, value] : saved_)
            set_raw_variable(name, value);
    }
    ParserEnvironment(const ParserEnvironment&) = delete;
    ParserEnvironment& operator=(const ParserEnvironment&) = delete;

    void set(std::string_view name, const std::string& value) { set_raw_variable(name, value); }

  private:
    void clear(std::string_view name) {
        saved_.emplace_back(std::string(name), raw_variable(name));
        set_raw_variable(name, std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace caserun::testing
