#pragma once
// Environment variables of the test process, set for one test and restored afterwards.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace caserun::testing {

/// Sets (or, with nothing, removes) a variable of the test process. Windows: the value is UTF-8.
void set_process_env(std::string_view name, const std::optional<std::string>& value);
/// The variable's value, or nothing when it is absent.
std::optional<std::string> process_env(std::string_view name);

/// Remembers every variable it changes and puts each back when destroyed.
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

}  // namespace caserun::testing
