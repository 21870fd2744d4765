#pragma once
// What a case leaves on its thread while it runs: its name, the tools it found, and a plain
// account of its last tool run, which a failing case's evidence describes. The launcher
// writes the record, the scratch home and the runner read it; none of them knows the others.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/chunked_bytes.h"
#include "base/tool_ending.h"

namespace caserun {

/// A case's last tool run as the launcher started it and saw it end.
struct ToolRunRecord {
    std::string program;
    std::vector<std::string> arguments;
    /// The environment entries the case set over the suite's own, in order.
    std::vector<std::pair<std::string, std::string>> environment;
    std::optional<std::string> standard_input;
    ToolEnding ending;
    /// Both outputs, shared with the run the case holds (null while nothing was captured,
    /// and when no evidence folder is asked for).
    std::shared_ptr<const ChunkedBytes> stdout_bytes;
    std::shared_ptr<const ChunkedBytes> stderr_bytes;
};

struct CaseRecord {
    std::string case_name;
    /// The path of each tool the case found, in order, each once.
    std::vector<std::string> tools;
    /// Set by each tool run that reached its end.
    std::optional<ToolRunRecord> last_run;
};

/// Starts a fresh record for the case `case_name` on the calling thread.
void begin_case_record(std::string case_name);
/// Ends the calling thread's record and returns it (null when none was begun).
std::unique_ptr<CaseRecord> end_case_record();
/// The calling thread's record, or null outside a case.
CaseRecord* current_case_record();

/// Adds `path` to the calling thread's record, unless it is there already.
void note_tool_found(const std::string& path);

/// Where failed cases keep their homes: `CASERUN_EVIDENCE_DIR`, else Bazel's
/// `TEST_UNDECLARED_OUTPUTS_DIR` (set and not empty); nothing when neither is.
std::optional<std::string> evidence_directory();

}  // namespace caserun
