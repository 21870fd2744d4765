/*
 * Drives the console formatter, the log file and the tally from the steps of a run, and walks the
 * selected cases for a listing. A run calls `create` first, then feeds its events to the
 * `RunReport`; a result goes to the log, the formatter and the tally in that order, and
 * `run_finish` hands the filled tally to the formatter. Formatter and log errors are returned at
 * once, so a failed step leaves the later ones undone.
 */
#include "runner/report/report.h"

#include "runner/report/console_helpers.h"
#include "runner/report/log_file.h"
#include "runner/terminal/console_terminal.h"
#include "runner/terminal/report_output.h"

namespace caserun {

PlatformResult<std::unique_ptr<RunReport>> RunReport::create(const RunConfig& config,
                                                             std::size_t worker_count,
                                                             std::unique_ptr<TerminalWriter> out) {
    std::unique_ptr<RunReport> report(new RunReport());
    if (config.logfile) {
        // Opened before the formatter exists, so a log that cannot be created ends the call with
        // no report made.
        auto log = LogFile::create(*config.logfile);
        if (!log)
            return err(std::move(log).error());
        report->log_ = std::move(log).value();
    }
    const ColourEnvironment colour_environment = read_colour_environment();
    const bool stdout_terminal = stdout_is_terminal();
    // The formatter is built on `*out_`, so the report must own the writer before `make_formatter`
    // runs. A given `out` is used as it is; the escape setting is worked out only for the default
    // one.
    report->out_ =
        out ? std::move(out)
            : make_report_output(report_escapes(colour_environment.force, stdout_terminal));
    FormatterOptions options;
    options.colour = colour_flag(config, stdout_terminal, colour_environment);
    options.multi_threaded = worker_count > 1;
    options.time_limits = config.time_limits;
    report->formatter_ = make_formatter(config.format, *report->out_, options);
    report->tally_.show_output = config.show_output;
    return report;
}

RunReport::~RunReport() = default;

PlatformResult<void> RunReport::filtered_out(std::uint64_t count) {
    tally_.filtered_out_count = count;
    return {};
}

PlatformResult<void> RunReport::run_start(std::uint64_t count, std::optional<std::uint64_t> seed) {
    tally_.total = count;
    return formatter_->run_start(count, seed);
}

PlatformResult<void> RunReport::case_start(const CaseDescriptor& descriptor) {
    return formatter_->case_start(descriptor);
}

PlatformResult<void> RunReport::case_slow(const CaseDescriptor& descriptor) {
    return formatter_->case_slow(descriptor);
}

PlatformResult<void> RunReport::case_result(CompletedCase completed) {
    const CaseDescriptor& descriptor = *completed.descriptor;
    // The log line goes first: when it cannot be written the console never shows the result.
    if (log_) {
        if (auto logged = log_->write_result(descriptor, completed.result, completed.exec_time);
            !logged) {
            return logged;
        }
    }
    // The formatter sees the tally before this case is counted: when a third case passes after two
    // others, `passed_count` still reads 2 here.
    if (auto shown = formatter_->case_result(descriptor, completed.result, completed.exec_time,
                                             completed.output, tally_);
        !shown) {
        return shown;
    }
    // The output is moved only now, because the formatter call above still needs it.
    TalliedCase entry{completed.descriptor, std::move(completed.output)};
    switch (completed.result.kind) {
        case CaseResult::Kind::ok:
            ++tally_.passed_count;
            tally_.successes.push_back(std::move(entry));
            break;
        case CaseResult::Kind::failed:
            ++tally_.failed_count;
            tally_.failures.push_back(std::move(entry));
            break;
        case CaseResult::Kind::failed_with_message:
            ++tally_.failed_count;
            // The message joins the captured output, so output "a\n" with message "b" is kept as
            // "a\nnote: b".
            entry.output += "note: " + completed.result.message;
            tally_.failures.push_back(std::move(entry));
            break;
        // Only the count is kept; the entry and its output are dropped.
        case CaseResult::Kind::ignored:
            ++tally_.ignored_count;
            break;
        // Counted in `failed_count` like the other failures but kept in its own list, so
        // `failures` can be shorter than that count.
        case CaseResult::Kind::failed_time_limit:
            ++tally_.failed_count;
            tally_.time_limit_failures.push_back(std::move(entry));
            break;
    }
    return {};
}

PlatformResult<bool> RunReport::run_finish(std::chrono::nanoseconds elapsed) {
    tally_.elapsed = elapsed;
    return formatter_->run_finish(tally_);
}

PlatformResult<void> list_selected_cases(const RunConfig& config,
                                         std::span<const CaseDescriptor> selected,
                                         std::unique_ptr<TerminalWriter> out) {
    if (!out)
        out = make_report_output();
    // Listings are plain and serial whatever the run settings say.
    const FormatterOptions options;
    // The JUnit format covers runs only, so a listing falls back to the pretty one.
    const OutputFormat format =
        config.format == OutputFormat::junit ? OutputFormat::pretty : config.format;
    const std::unique_ptr<ReportFormatter> formatter = make_formatter(format, *out, options);

    std::unique_ptr<LogFile> log;
    if (config.logfile) {
        auto created = LogFile::create(*config.logfile);
        if (!created)
            return err(std::move(created).error());
        log = std::move(created).value();
    }

    if (auto started = formatter->discovery_start(); !started)
        return started;
    DiscoveryCounts counts;
    for (const CaseDescriptor& descriptor : selected) {
        // An ignored case counts in both fields: four selected cases with one ignored give
        // `entries` 4 and `ignored` 1.
        ++counts.entries;
        if (descriptor.ignore)
            ++counts.ignored;
        if (auto listed = formatter->case_discovered(descriptor); !listed)
            return listed;
        if (log) {
            if (auto logged = log->write_entry(descriptor); !logged)
                return logged;
        }
    }
    return formatter->discovery_finish(counts);
}

}  // namespace caserun
