#pragma once
// The JUnit file for CI consumers: one document per run, written beside the console report,
// with a suite name that keeps the runs of different builds apart, the real time of every case,
// failure messages and the captured output.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform_error.h"
#include "runner/case_descriptor.h"
#include "runner/case_result.h"

namespace caserun {

class ReportFile;

/// One case of the document.
struct JunitFileCase {
    const CaseDescriptor* descriptor = nullptr;
    CaseResult result;
    /// The real time from the case's start; nothing for a case that never ran.
    std::optional<std::chrono::nanoseconds> time;
    std::string output;
    /// The path of each tool the case found.
    std::vector<std::string> tools;
    /// How the case's last tool run ended, when it ran one to its end.
    std::optional<ToolEnding> last_tool_ending = std::nullopt;
};

/// What the document says about the run as a whole.
struct JunitFileSuite {
    std::string name;
    std::string hostname;
    /// ISO 8601 in UTC, as `utc_timestamp` writes it.
    std::string timestamp;
    std::chrono::nanoseconds time{0};
    /// Whether each case names its source file and line (`file`, `line`), which GitLab and
    /// the annotators link; the Jenkins xUnit schema allows neither.
    bool locations = false;
};

/// Seconds with at most three decimals, rounded to the millisecond, without trailing zeros
/// ("0.012", "1.5", "3"): the Jenkins xUnit schema allows no more.
std::string junit_seconds_text(std::chrono::nanoseconds time);

/// The source path as the readers that link it take it: relative to the source root, with
/// `/` between its components on every platform.
std::string junit_source_file(std::string_view source_path);

/// The whole document, with its cases in the order given.
std::string junit_file_document(const JunitFileSuite& suite,
                                const std::vector<JunitFileCase>& cases);

/// The suite name of an executable path, the document's name when no other is given: its last
/// component without a ".exe" ending (either separator, any case of the ending).
std::string executable_stem(std::string_view path);

/// "YYYY-MM-DDThh:mm:ssZ".
std::string utc_timestamp(std::chrono::system_clock::time_point when);

/// Captured output split at the last abort report in it: what the case printed before, and
/// the report from its "thread '" line to the end (empty when there is none).
struct SplitOutput {
    std::string_view printed;
    std::string_view abort_report;
};
SplitOutput split_abort_report(std::string_view output);

/// The document of one run, collected case by case and written at the end.
class JunitFile {
  public:
    /// Prepares `path` (see `ReportFile::create`) for the run of suite `suite_name`, which
    /// starts now; `locations` as in `JunitFileSuite`.
    static PlatformResult<std::unique_ptr<JunitFile>> create(const std::string& path,
                                                             std::string suite_name,
                                                             bool locations);
    ~JunitFile();

    void add(JunitFileCase completed);
    /// Writes the document and moves it under its name.
    PlatformResult<void> finish(std::chrono::nanoseconds elapsed);

  private:
    JunitFile() = default;
    std::unique_ptr<ReportFile> file_;
    // A target that is not ours to replace (a device, a FIFO, a link): written there at the end.
    std::optional<std::string> in_place_;
    JunitFileSuite suite_;
    std::vector<JunitFileCase> cases_;
};

}  // namespace caserun
