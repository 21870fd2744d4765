#pragma once
// The files that let a developer look at a failed case's tool run and run it again by hand:
// its command line, environment overrides, standard input, both outputs, how it ended, and
// two scripts that rerun it (POSIX shells, Windows' cmd) from wherever the folder then lies.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/case_record.h"
#include "base/chunked_bytes.h"

namespace caserun {

/// Where a failed case's home goes, and where its tool ran.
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
class EvidenceFile {
  public:
    EvidenceFile(std::string name, std::string bytes, bool executable = false)
        : name_(std::move(name)), text_(std::move(bytes)), executable_(executable) {}
    /// A file of bytes held elsewhere (a captured output), shared rather than copied.
    EvidenceFile(std::string name, std::shared_ptr<const ChunkedBytes> bytes)
        : name_(std::move(name)), shared_(std::move(bytes)) {}

    const std::string& name() const { return name_; }
    std::string_view bytes() const { return shared_ ? shared_->view() : std::string_view(text_); }
    /// POSIX: made executable (a script).
    bool executable() const { return executable_; }

  private:
    std::string name_;
    std::string text_;
    std::shared_ptr<const ChunkedBytes> shared_;
    bool executable_ = false;
};

/// The evidence files of the tool run `run`, with the home's old path replaced by its new one
/// in every argument and override: "command_line.txt" (the program and each argument on a
/// line of its own), "environment.txt" ("NAME=value" lines), "stdin.txt", "stdout.txt",
/// "stderr.txt", "exit_status.txt" (`ending_text`), "rerun.sh" and "rerun.cmd". Each script
/// finds the home and "stdin.txt" beside itself, so the folder may be moved or unpacked
/// elsewhere; it checks that the working directory and the tool (absolute paths outside the
/// folder) are still there, saying which is missing, changes to that directory, sets the
/// overrides, starts the tool with the same command line and "stdin.txt" as its input, and
/// exits with the tool's status.
std::vector<EvidenceFile> tool_run_evidence(const ToolRunRecord& run, const EvidencePlace& place);

/// `text` between single quotes for a POSIX shell.
std::string shell_quoted(const std::string& text);

/// `line` as a line of a cmd batch file that cmd hands on unchanged: every "%" doubled, and
/// outside double quotes (as cmd counts them) "^", "&", "|", "<", ">", "(" and ")" escaped.
std::string cmd_escaped(const std::string& line);

}  // namespace caserun
