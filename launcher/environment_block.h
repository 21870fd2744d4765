#pragma once
// The environment a tool starts with: the overrides of one launch, the platform's order and
// matching of variable names, the suite's variables with the overrides put over them, and the
// form in which the platform hands them to the tool.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/platform_error.h"

namespace caserun {

/// The environment overrides of one launch, in the platform's name order. Windows compares
/// names without regard to case (and keeps the spelling first recorded); POSIX compares bytes.
class EnvironmentOverrides {
  public:
    /// Records `name=value`, replacing the value of a name already present.
    void set(std::string name, std::string value);
    /// The value recorded for `name` (matched as the platform matches names), or null.
    const std::string* find(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

/// Platform order and equality of environment variable names. On Windows a refusal of the
/// system to compare two names aborts the calling case.
bool environment_name_less(std::string_view a, std::string_view b);
bool environment_name_equal(std::string_view a, std::string_view b);

/// `inherited` (the suite's variables, as the platform lists them) in the platform's name map,
/// with each override put over it. A name listed twice keeps its first value; an override of an
/// inherited name replaces the value and keeps the inherited spelling.
EnvironmentOverrides merge_environment(
    const std::vector<std::pair<std::string, std::string>>& inherited,
    const EnvironmentOverrides& overrides);

/// POSIX build: one `NAME=value` string per variable of `variables`, in its order; a NUL in a
/// name or a value is refused with "nul byte found in provided data".
PlatformResult<std::vector<std::string>> environment_strings(const EnvironmentOverrides& variables);

/// Windows build: for each variable of `variables`, in its order, `NAME=value` and a NUL, then
/// one more NUL; two NULs when there is none. The string holds every NUL of the block. A NUL
/// inside a name or a value is refused with "nul byte found in provided data".
PlatformResult<std::wstring> build_environment_block(const EnvironmentOverrides& variables);

}  // namespace caserun
