#pragma once
// What a case leaves on its thread while it runs: its name, the tools it found, and the files
// that describe its last tool run when failed cases keep their evidence. The launcher writes
// the record, the scratch home and the runner read it; none of them knows the others.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace caserun {

/// Where a failed case's home now lies, and what its tool run saw.
struct EvidencePlace {
    /// The home's path while the case ran.
    std::string old_home;
    /// The folder the evidence goes into, and the home's path inside it.
    std::string folder;
    std::string new_home;
    /// The suite's current directory, where the tool ran.
    std::string working_directory;
};

/// One file of a failed case's evidence: its name in the folder and its bytes.
struct EvidenceFile {
    std::string name;
    std::string bytes;
    /// POSIX: made executable (a script).
    bool executable = false;
};

/// Describes the last tool run for the place its home was moved to.
using EvidenceFiles = std::function<std::vector<EvidenceFile>(const EvidencePlace& place)>;

struct CaseRecord {
    std::string case_name;
    /// The path of each tool the case found, in order, each once.
    std::vector<std::string> tools;
    /// Set by each tool run while an evidence folder is asked for.
    EvidenceFiles last_run;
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
