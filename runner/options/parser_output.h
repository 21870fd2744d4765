#pragma once
// Where the command-line parser writes: the help text and the `--logfile` warning.

#include <memory>
#include <string_view>

#include "base/platform_error.h"

namespace caserun {

/// The parser's two outputs; tests and the fuzz target pass their own.
class ParserOutput {
  public:
    virtual ~ParserOutput() = default;
    /// Writes the help text to standard output.
    virtual PlatformResult<void> write_help(std::string_view text) = 0;
    /// Writes a warning to standard error; a failure to write it is ignored.
    virtual void write_warning(std::string_view text) = 0;
};

/// The process's standard output and standard error, written unbuffered under their locks.
std::unique_ptr<ParserOutput> make_standard_parser_output();

}  // namespace caserun
