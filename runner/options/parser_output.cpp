/*
 * Sends help text to standard output and parser warnings to standard error through a stateless
 * class that callers see as a `ParserOutput`. A failed help write is returned to the caller.
 */
#include "runner/options/parser_output.h"

#include "base/write_all.h"

namespace caserun {

namespace {

class StandardParserOutput final : public ParserOutput {
  public:
    PlatformResult<void> write_help(std::string_view text) override {
        return write_std_stream(StdStream::output, text);
    }
    void write_warning(std::string_view text) override {
        (void)write_std_stream(StdStream::error, text);
    }
};

}  // namespace

std::unique_ptr<ParserOutput> make_standard_parser_output() {
    return std::make_unique<StandardParserOutput>();
}

}  // namespace caserun
