#pragma once
// Starting the tool double from the launcher tests, and reading what it recorded.

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include "base/environment.h"
#include "launcher/launcher.h"
#include "scratch/file_ops.h"
#include "scratch/scratch_dir.h"
#include "selftest/helpers/tool_double/record_format.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_paths.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {

using Settings = std::initializer_list<std::pair<std::string, std::string>>;

/// A launch of the tool double with `settings` as environment overrides.
inline LaunchDescription double_launch(Settings settings = {}) {
    LaunchDescription description;
    description.program = helper_program("tool_double");
    for (const auto& [name, value] : settings)
        set_env(description, name, value);
    return description;
}

/// The whole content of a file, or "" when it cannot be read.
inline std::string read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

/// A scratch directory for the files a test hands to its tools.
class ToolFiles {
  public:
    ToolFiles() : directory_(unwrap_scratch()) {}
    const std::string& directory() const { return directory_.path(); }
    std::string path(std::string_view name) const { return join_path(directory_.path(), name); }

    /// Asks the double of `description` to record into `name`.
    void record_into(LaunchDescription& description, std::string_view name) const {
        set_env(description, "DOUBLE_RECORD", path(name));
    }
    tool_double::Record record(std::string_view name) const {
        return tool_double::parse_record(read_whole_file(path(name)));
    }

  private:
    static ScratchDir unwrap_scratch() {
        Result<ScratchDir, PathError> made = make_scratch_dir();
        if (!made)
            throw std::runtime_error(made.error().debug_text());
        return std::move(made).value();
    }
    ScratchDir directory_;
};

/// Compares two byte strings whole; on a mismatch says where they part instead of printing
/// what may be hundreds of megabytes.
inline ::testing::AssertionResult same_bytes(const std::string& actual,
                                             const std::string& expected) {
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at byte " << at;
}

/// Names each case of a parameterized test after its `label`.
struct ByLabel {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& test) const {
        return test.param.label;
    }
};

/// The run's result, or a test failure showing the error.
inline CapturedRun run_or_fail(const LaunchDescription& description) {
    PlatformResult<CapturedRun> run = run_captured(description);
    if (!run) {
        ADD_FAILURE() << "run_captured failed: " << run.error().debug_text();
        return {};
    }
    return std::move(run).value();
}

}  // namespace caserun::testing
