#pragma once
// Expected whole outputs kept as files under selftest/golden/: `<name>.txt`, compared byte for
// byte. A golden file is the same for every platform: the source locations in it
// ("selftest/helpers/sample_suite/sample_cases.cpp:41:18") are written with `/` and compared in
// the platform's form, with `\` on Windows. Where the bytes differ otherwise (a location inside
// a JSON string, whose `\` is escaped), each platform has a file of its own,
// `<name>.posix.txt` and `<name>.win32.txt`. With CASERUN_GOLDEN_COLLECT=1 in the environment a
// comparison writes the actual bytes into the file instead, and passes; a run in that mode is for
// refreshing the files, whose diff is then read and committed.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace caserun::testing {

/// The variable that switches comparisons to collecting.
inline constexpr std::string_view golden_collect_variable = "CASERUN_GOLDEN_COLLECT";

/// The path of golden file `name` (without `.txt`), in the platform's form.
std::string golden_path(std::string_view name);

/// `text` with the path separators of its source locations (`<path>.cpp:<line>:<column>`, also
/// `.h`) in this platform's form; the rest of the text as it is.
std::string with_platform_separators(std::string_view text);

/// `text` with the path separators of its source locations as golden files keep them, `/`.
std::string with_golden_separators(std::string_view text);

/// The content of golden file `name`; a failure when it cannot be read.
std::string golden_text(std::string_view name);

/// Whether `actual` equals golden file `name` byte for byte, its source locations in this
/// platform's form (see above). On a mismatch the message names
/// the file, both sizes, the first line that differs and that line on both sides. In collect
/// mode the file is written with `actual` (when it differs) and the result is a success; a test
/// that reads a golden file another test writes (`golden_text`) may then need a second run.
::testing::AssertionResult matches_golden(std::string_view name, std::string_view actual);

/// The same for golden file `<name>.<platform tag>`, an output whose bytes differ between the
/// platforms in more than the separators, compared as it is.
::testing::AssertionResult matches_platform_golden(std::string_view name, std::string_view actual);

/// This platform's tag in golden file names: `posix` or `win32`.
std::string_view golden_platform_tag();

/// This platform's path separator in source locations: `/` or `\`.
char source_separator();

}  // namespace caserun::testing
