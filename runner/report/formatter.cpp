/*
 * Picks the factory for the chosen output format; only the two console formats receive the
 * options, and each formatter gets the caller's writer by reference.
 */
#include "runner/report/formatter.h"

namespace caserun {

std::unique_ptr<ReportFormatter> make_formatter(OutputFormat format, TerminalWriter& out,
                                                const FormatterOptions& options) {
    switch (format) {
        case OutputFormat::pretty:
            return make_pretty_formatter(out, options);
        case OutputFormat::terse:
            return make_terse_formatter(out, options);
        case OutputFormat::json:
            return make_json_formatter(out);
        case OutputFormat::junit:
            return make_junit_formatter(out);
    }
    // A value outside the enumerators falls back to the pretty format.
    return make_pretty_formatter(out, options);
}

}  // namespace caserun
