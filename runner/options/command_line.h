#pragma once
// Turns the process arguments and a few environment settings into a `RunConfig`.

#include <string>
#include <variant>
#include <vector>

#include "runner/options/parser_output.h"
#include "runner/run_config.h"

namespace caserun {

/// The help text has been written to standard output.
struct HelpPrinted {};
/// A refused command line; the run loop writes "error: <text>".
struct CommandLineError {
    std::string text;
};

using ParseOutcome = std::variant<HelpPrinted, CommandLineError, RunConfig>;

/// `args` holds every process argument, the program path first (it may be empty).
ParseOutcome parse_command_line(const std::vector<std::string>& args);

/// The same, writing the help text and the `--logfile` warning to `output` instead of the
/// standard streams. Apart from those writes and the environment reads it has no effects.
ParseOutcome parse_command_line(const std::vector<std::string>& args, ParserOutput& output);

}  // namespace caserun
