#pragma once
// Environment variables of the test process itself: read, set and removed, and set for one test
// and restored afterwards. The selftests and the fuzz targets share it; one implementation per
// platform (scoped_env_posix.cpp, scoped_env_win32.cpp).

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/options/environment_settings.h"

namespace caserun::testing {

/// The variable's value (WTF-8 on Windows), or nothing when it is absent.
std::optional<std::string> process_env(std::string_view name);
/// Sets the variable, or removes it when `value` is nothing. `value` may be any bytes on POSIX
/// and UTF-8 or WTF-8 on Windows, so values that are not valid text can be made.
void set_process_env(std::string_view name, const std::optional<std::string>& value);

inline void set_variable(std::string_view name, const std::string& value) {
    set_process_env(name, value);
}
inline void remove_variable(std::string_view name) {
    set_process_env(name, std::nullopt);
}

/// Remembers every variable it changes and puts each back when destroyed, the last change
/// first, so a variable changed twice ends as it was before the first change.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            set_process_env(it->first, it->second);
    }

    ScopedEnv& set(std::string_view name, const std::string& value) {
        remember(name);
        set_process_env(name, value);
        return *this;
    }
    ScopedEnv& unset(std::string_view name) {
        remember(name);
        set_process_env(name, std::nullopt);
        return *this;
    }

  private:
    void remember(std::string_view name) {
        saved_.emplace_back(std::string(name), process_env(name));
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// A controlled environment for tests of the command-line parser: every variable the parser
/// reads, and the `others` named, are removed for its lifetime and restored afterwards.
class ParserEnvironment : public ScopedEnv {
  public:
    explicit ParserEnvironment(std::initializer_list<std::string_view> others = {}) {
        for (const std::string_view name :
             {unstable_variable, no_capture_variable, shuffle_variable, shuffle_seed_variable,
              unit_time_variable, integration_time_variable, doctest_time_variable}) {
            unset(name);
        }
        for (const std::string_view name : others)
            unset(name);
    }
};

/// Sets one variable of the test process for the life of the object, then restores it.
class ScopedVariable {
  public:
    ScopedVariable(std::string_view name, const std::string& value) { env_.set(name, value); }

  private:
    ScopedEnv env_;
};

}  // namespace caserun::testing
