/*
 * Turns one tool run into the evidence files and rerun scripts of a case. `with_evidence` stores a
 * copy of the description and the run in a closure on the current case's record, and nothing is
 * rendered until that closure is called with an `EvidencePlace`. `tool_run_evidence` then builds
 * every file in memory, passing the program, arguments and override values through `moved`. The
 * scripts quote differently: `rerun_sh` relies on `shell_quoted`, `rerun_cmd` on
 * `build_command_line` and then `cmd_escaped`.
 */
#include "launcher/run_evidence.h"

#include <memory>
#include <string_view>

#include "base/path_text.h"
#include "base/utf16.h"
#include "launcher/launch_description.h"
#include "launcher/run_captured.h"
#include "launcher/tool_run.h"
#include "launcher/windows_command_line.h"

namespace caserun {
namespace {

std::string moved(std::string text, const EvidencePlace& place) {
    // An empty search text matches at every position, so the loop below would never end.
    if (place.old_home.empty())
        return text;
    // The search resumes after the inserted text, so a new home that contains the old one is not
    // replaced again: with "/t/a" moved to "/t/a/b", "/t/a/x" becomes "/t/a/b/x" and the search
    // goes on at 6.
    for (std::size_t at = text.find(place.old_home); at != std::string::npos;
         at = text.find(place.old_home, at + place.new_home.size())) {
        text.replace(at, place.old_home.size(), place.new_home);
    }
    return text;
}

// Compares ASCII ranges directly, so the locale has no say: "A_1" passes, while "1A", "a.b" and an
// empty name do not.
bool is_shell_name(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    for (const char c : name) {
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

std::string rerun_sh(const LaunchDescription& description, const EvidencePlace& place) {
    std::string script =
        "#!/bin/sh\n"
        "# Runs the tool again as the failed case ran it, with the case's home where it now "
        "lies.\n"
        "cd " +
        shell_quoted(place.working_directory) + " || exit 125\n";
    // Names a shell cannot export go through `env`.
    std::string through_env;
    for (const auto& [name, value] : description.environment.entries()) {
        if (is_shell_name(name)) {
            script += "export " + name + "=" + shell_quoted(moved(value, place)) + "\n";
        } else {
            // Name and value are quoted as one word, so `env` gets a single operand even when the
            // value holds blanks or quotes.
            through_env += shell_quoted(name + "=" + moved(value, place)) + " ";
        }
    }
    // `exec` puts the tool in the shell's place, directly or by way of `env`, so its status
    // becomes the script's.
    script += "exec ";
    if (!through_env.empty())
        script += "env " + through_env;
    script += shell_quoted(moved(description.program, place));
    for (const std::string& argument : description.arguments)
        script += " " + shell_quoted(moved(argument, place));
    script += " < " + shell_quoted(join_path(place.folder, "stdin.txt")) + "\n";
    return script;
}

std::string rerun_cmd(const LaunchDescription& description, const EvidencePlace& place) {
    std::vector<std::string> arguments;
    for (const std::string& argument : description.arguments)
        arguments.push_back(moved(argument, place));
    PlatformResult<std::wstring> line =
        build_command_line(utf8_to_wide(moved(description.program, place)), arguments);
    // `setlocal` keeps the directory change and the overrides from leaking into the cmd session
    // that calls the script.
    std::string script =
        "@echo off\r\n"
        "rem Runs the tool again as the failed case ran it, with the case's home where it now "
        "lies.\r\n"
        "setlocal\r\n" +
        cmd_escaped("cd /d \"" + place.working_directory + "\"") + "\r\n";
    for (const auto& [name, value] : description.environment.entries())
        script += cmd_escaped("set \"" + name + "=" + moved(value, place) + "\"") + "\r\n";
    if (line) {
        std::wstring text = *line;
        // The encoder's terminating NUL is part of the string.
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        script += cmd_escaped(wide_to_utf8(text)) + " < " +
                  cmd_escaped("\"" + join_path(place.folder, "stdin.txt") + "\"") + "\r\n";
    } else {
        script += "rem The command line holds a NUL byte and cannot be written.\r\n";
    }
    // Added without `cmd_escaped`, which would double the percent signs and keep cmd from
    // expanding the variable.
    script += "exit /b %ERRORLEVEL%\r\n";
    return script;
}

}  // namespace

// Nothing can be escaped inside single quotes, so each quote in the text closes the string, adds
// an escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', still one
// argument.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Each double quote flips the state, even after a backslash, which cmd does not treat as an
// escape. Percent signs are doubled inside quotes too, since cmd expands variables there: a&b
// "c&d" 5% becomes a^&b "c&d" 5%%.
std::string cmd_escaped(const std::string& line) {
    std::string escaped;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '%') {
            escaped += '%';
        } else if (!quoted && std::string_view("^&|<>()").find(c) != std::string_view::npos) {
            escaped += '^';
        }
        escaped += c;
    }
    return escaped;
}

std::vector<EvidenceFile> tool_run_evidence(const LaunchDescription& description,
                                            const CapturedRun& run, const EvidencePlace& place) {
    std::string command_line = moved(description.program, place) + "\n";
    for (const std::string& argument : description.arguments)
        command_line += moved(argument, place) + "\n";
    std::string environment;
    for (const auto& [name, value] : description.environment.entries())
        environment += name + "=" + moved(value, place) + "\n";
    std::vector<EvidenceFile> files;
    files.push_back({"command_line.txt", std::move(command_line)});
    files.push_back({"environment.txt", std::move(environment)});
    // Written even when the run had no input, because both scripts redirect from this file.
    files.push_back({"stdin.txt", description.standard_input.value_or(std::string())});
    files.push_back({"stdout.txt", std::string(run.stdout_bytes.view())});
    files.push_back({"stderr.txt", std::string(run.stderr_bytes.view())});
    files.push_back({"exit_status.txt", std::to_string(run.status) + "\n"});
    files.push_back({"rerun.sh", rerun_sh(description, place), true});
    files.push_back({"rerun.cmd", rerun_cmd(description, place), true});
    return files;
}

// Hands `driven` back unchanged. The copying is skipped when driving failed, no case is current or
// no evidence directory is set. A later run in the same case replaces the closure, so the record
// keeps the latest one.
PlatformResult<DrivenRun> with_evidence(const LaunchDescription& description,
                                        PlatformResult<DrivenRun> driven) {
    CaseRecord* record = current_case_record();
    if (!driven || record == nullptr || !evidence_directory())
        return driven;
    struct Copy {
        LaunchDescription description;
        CapturedRun run;
    };
    const CapturedRun& run = driven->run;
    // The closure can outlive the caller's description and run, so it owns copies of both; sharing
    // them lets the closure itself be copied without duplicating the captured bytes.
    auto copy = std::make_shared<Copy>(
        Copy{description, CapturedRun{run.status, CapturedBytes(run.stdout_bytes.view()),
                                      CapturedBytes(run.stderr_bytes.view())}});
    record->last_run = [copy](const EvidencePlace& place) {
        return tool_run_evidence(copy->description, copy->run, place);
    };
    return driven;
}

}  // namespace caserun
