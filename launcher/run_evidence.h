#pragma once
// The files that let a developer look at a failed case's tool run and run it again by hand:
// its command line, environment overrides, standard input, both outputs, its exit status, and
// two scripts that rerun it (POSIX shells, Windows' cmd).

#include <string>
#include <vector>

#include "base/case_record.h"

namespace caserun {

struct LaunchDescription;
struct CapturedRun;

/// The evidence files of the run of `description` that gave `run`, with the home's old path
/// replaced by its new one in every argument and override: "command_line.txt" (the program
/// and each argument on a line of its own), "environment.txt" ("NAME=value" lines),
/// "stdin.txt", "stdout.txt", "stderr.txt", "exit_status.txt", "rerun.sh" and "rerun.cmd".
/// Each script changes to the suite's working directory, sets the overrides, starts the tool
/// with the same command line and "stdin.txt" of `place.folder` as its input, and exits with
/// the tool's status.
std::vector<EvidenceFile> tool_run_evidence(const LaunchDescription& description,
                                            const CapturedRun& run, const EvidencePlace& place);

/// `text` between single quotes for a POSIX shell.
std::string shell_quoted(const std::string& text);

/// `line` as a line of a cmd batch file that cmd hands on unchanged: every "%" doubled, and
/// outside double quotes (as cmd counts them) "^", "&", "|", "<", ">", "(" and ")" escaped.
std::string cmd_escaped(const std::string& line);

}  // namespace caserun
