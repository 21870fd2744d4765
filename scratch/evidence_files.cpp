#include "scratch/evidence_files.h"

#include <string_view>
#include <utility>

#include "base/path_text.h"
#include "base/utf16.h"
#include "base/windows_command_line.h"

namespace caserun {
namespace {

std::string moved(std::string text, const EvidencePlace& place, const std::string& new_home) {
    if (place.old_home.empty())
        return text;
    for (std::size_t at = text.find(place.old_home); at != std::string::npos;
         at = text.find(place.old_home, at + new_home.size())) {
        text.replace(at, place.old_home.size(), new_home);
    }
    return text;
}

std::string moved(std::string text, const EvidencePlace& place) {
    return moved(std::move(text), place, place.new_home);
}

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

// `text` as one shell word, each mention of the old home standing for the home beside the
// script ("$here/home", which the shell never splits or expands further).
std::string shell_word(const std::string& text, const EvidencePlace& place) {
    if (place.old_home.empty() || text.find(place.old_home) == std::string::npos)
        return shell_quoted(text);
    std::string word;
    std::size_t from = 0;
    for (std::size_t at = text.find(place.old_home); at != std::string::npos;
         at = text.find(place.old_home, from)) {
        if (at > from)
            word += shell_quoted(text.substr(from, at - from));
        word += "\"$here/home\"";
        from = at + place.old_home.size();
    }
    if (from < text.size())
        word += shell_quoted(text.substr(from));
    return word;
}

// Whether the scripts check that the program is still there: a path outside the home; a bare
// name is searched on PATH again, as the run searched it.
bool checked_program(const ToolRunRecord& run, const EvidencePlace& place) {
    return run.program.find_first_of("/\\") != std::string::npos &&
           (place.old_home.empty() || run.program.find(place.old_home) == std::string::npos);
}

std::string rerun_sh(const ToolRunRecord& run, const EvidencePlace& place) {
    const std::string program = moved(run.program, place);
    std::string script =
        "#!/bin/sh\n"
        "# Runs the tool again as the failed case ran it, with the case's home beside this "
        "script.\n"
        "here=$(CDPATH= cd -- \"$(dirname -- \"$0\")\" && pwd) || exit 125\n"
        "if [ ! -d " +
        shell_quoted(place.working_directory) +
        " ]; then\n"
        "    printf \"rerun.sh: the working folder '%s' is missing\\n\" " +
        shell_quoted(place.working_directory) +
        " >&2\n"
        "    exit 125\n"
        "fi\n"
        "cd " +
        shell_quoted(place.working_directory) + " || exit 125\n";
    if (checked_program(run, place)) {
        script += "if [ ! -x " + shell_quoted(program) +
                  " ]; then\n"
                  "    printf \"rerun.sh: the tool '%s' is missing\\n\" " +
                  shell_quoted(program) +
                  " >&2\n"
                  "    exit 127\n"
                  "fi\n";
    }
    // Names a shell cannot export go through `env`.
    std::string through_env;
    for (const auto& [name, value] : run.environment) {
        if (is_shell_name(name)) {
            script += "export " + name + "=" + shell_word(value, place) + "\n";
        } else {
            through_env += shell_word(name + "=" + value, place) + " ";
        }
    }
    script += "exec ";
    if (!through_env.empty())
        script += "env " + through_env;
    script += shell_word(run.program, place);
    for (const std::string& argument : run.arguments)
        script += " " + shell_word(argument, place);
    script += " < \"$here/stdin.txt\"\n";
    return script;
}

// Stands for the home beside the script while a line is encoded and escaped: its blank makes
// the encoder quote any argument that holds it, so the folder's path may hold anything a
// Windows path can; \x01 never comes from a path.
constexpr std::string_view home_mark = "\x01home mark\x01";
constexpr std::string_view home_here = "%caserun_here%home";

std::string with_home_here(std::string line) {
    for (std::size_t at = line.find(home_mark); at != std::string::npos;
         at = line.find(home_mark, at + home_here.size())) {
        line.replace(at, home_mark.size(), home_here);
    }
    return line;
}

// Whether every text of the run fits on a line of a batch file: cmd ends a command at a line
// end wherever it stands, even between double quotes, and would run what follows as a command
// of its own.
bool fits_on_cmd_lines(const ToolRunRecord& run, const EvidencePlace& place) {
    const auto fits = [](const std::string& text) {
        return text.find_first_of("\r\n") == std::string::npos;
    };
    bool all = fits(run.program) && fits(place.working_directory);
    for (const std::string& argument : run.arguments)
        all = all && fits(argument);
    for (const auto& [name, value] : run.environment)
        all = all && fits(name) && fits(value);
    return all;
}

std::string rerun_cmd(const ToolRunRecord& run, const EvidencePlace& place) {
    if (!fits_on_cmd_lines(run, place)) {
        return "@echo off\r\n"
               "rem The run cannot be written for cmd: one of its texts holds a line end.\r\n"
               ">&2 echo rerun.cmd: the run holds a line end that cmd cannot carry; see "
               "command_line.txt and environment.txt\r\n"
               "exit /b 125\r\n";
    }
    const std::string mark(home_mark);
    std::vector<std::string> arguments;
    for (const std::string& argument : run.arguments)
        arguments.push_back(moved(argument, place, mark));
    const std::string program = moved(run.program, place, mark);
    PlatformResult<std::wstring> line = build_command_line(utf8_to_wide(program), arguments);
    const std::string folder = cmd_escaped("\"" + place.working_directory + "\"");
    std::string directory = place.working_directory;
    while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/'))
        directory.pop_back();
    // The code page is UTF-8 while the script runs, as the script itself is written, so that
    // paths beyond ASCII reach cmd and the tool whole; the caller's comes back at the end.
    // Everything in the folder is reached through the script's own place (%~dp0), which cmd
    // knows whole whatever the code page. Each step is checked by what stands there, not by
    // `||`: not every cmd resets ERRORLEVEL when a command succeeds.
    std::string script =
        "@echo off\r\n"
        "rem Runs the tool again as the failed case ran it, with the case's home beside this "
        "script.\r\n"
        "setlocal\r\n"
        "for /f \"tokens=2 delims=:\" %%c in ('chcp') do set \"caserun_codepage=%%c\"\r\n"
        "chcp 65001 >nul 2>nul\r\n"
        "set \"caserun_here=%~dp0\"\r\n"
        "set \"caserun_status=125\"\r\n"
        "if not exist " +
        cmd_escaped("\"" + directory + "\\\"") +
        " goto no_working_folder\r\n"
        "cd /d " +
        folder + "\r\n";
    if (checked_program(run, place))
        script += "if not exist " + cmd_escaped("\"" + program + "\"") + " goto no_tool\r\n";
    for (const auto& [name, value] : run.environment) {
        script +=
            with_home_here(cmd_escaped("set \"" + name + "=" + moved(value, place, mark) + "\"")) +
            "\r\n";
    }
    if (line) {
        std::wstring text = *line;
        // The encoder's terminating NUL is part of the string.
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        script += with_home_here(cmd_escaped(wide_to_utf8(text))) +
                  " < \"%caserun_here%stdin.txt\"\r\n"
                  "set \"caserun_status=%ERRORLEVEL%\"\r\n";
    } else {
        script += "rem The command line holds a NUL byte and cannot be written.\r\n";
    }
    script +=
        "goto end\r\n"
        ":no_working_folder\r\n"
        ">&2 echo rerun.cmd: the working folder " +
        folder +
        " is missing\r\n"
        "goto end\r\n"
        ":no_tool\r\n"
        ">&2 echo rerun.cmd: the tool " +
        cmd_escaped("\"" + program + "\"") +
        " is missing\r\n"
        "set \"caserun_status=127\"\r\n"
        ":end\r\n"
        "if defined caserun_codepage chcp %caserun_codepage% >nul 2>nul\r\n"
        "exit /b %caserun_status%\r\n";
    return script;
}

}  // namespace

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

std::vector<EvidenceFile> tool_run_evidence(const ToolRunRecord& run, const EvidencePlace& place) {
    std::string command_line = moved(run.program, place) + "\n";
    for (const std::string& argument : run.arguments)
        command_line += moved(argument, place) + "\n";
    std::string environment;
    for (const auto& [name, value] : run.environment)
        environment += name + "=" + moved(value, place) + "\n";
    std::vector<EvidenceFile> files;
    files.emplace_back("command_line.txt", std::move(command_line));
    files.emplace_back("environment.txt", std::move(environment));
    files.emplace_back("stdin.txt", run.standard_input.value_or(std::string()));
    files.emplace_back("stdout.txt", run.stdout_bytes);
    files.emplace_back("stderr.txt", run.stderr_bytes);
    files.emplace_back("exit_status.txt", ending_text(run.ending) + "\n");
    files.emplace_back("rerun.sh", rerun_sh(run, place), true);
    files.emplace_back("rerun.cmd", rerun_cmd(run, place), true);
    return files;
}

}  // namespace caserun
