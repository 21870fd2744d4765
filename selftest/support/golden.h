#pragma once
// Expected whole outputs kept as files under selftest/golden/: `<name>.txt`, compared byte for
// byte. With CASERUN_GOLDEN_COLLECT=1 in the environment a comparison writes the actual bytes
// into the file instead, and passes; a run in that mode is for refreshing the files, whose diff
// is then read and committed.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace caserun::testing {

/// The variable that switches comparisons to collecting.
inline constexpr std::string_view golden_collect_variable = "CASERUN_GOLDEN_COLLECT";

/// The path of golden file `name` (without `.txt`), in the platform's form.
std::string golden_path(std::string_view name);

/// `name` with this platform's tag, `<name>.posix` or `<name>.win32`, for an output that differs
/// between the platforms (source paths in abort reports, for one).
std::string platform_golden(std::string_view name);

/// The content of golden file `name`; a failure when it cannot be read.
std::string golden_text(std::string_view name);

/// Whether `actual` equals golden file `name` byte for byte. On a mismatch the message names
/// the file, both sizes, the first line that differs and that line on both sides. In collect
/// mode the file is written with `actual` (when it differs) and the result is a success; a test
/// that reads a golden file another test writes (`golden_text`) may then need a second run.
::testing::AssertionResult matches_golden(std::string_view name, std::string_view actual);

/// This platform's tag in golden file names: `posix` or `win32`.
std::string_view golden_platform_tag();

}  // namespace caserun::testing
