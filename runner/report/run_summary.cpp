/*
 * Turns a finished run's tally into closing text, written piece by piece to the terminal writer.
 * `write_run_finish` picks the lists to show, passes each to `write_section`, then writes the
 * result line and returns the verdict. Captured output takes a separate path through
 * `write_lossy`, since its bytes may not be valid UTF-8. The first failed write ends the work and
 * its error goes up to the caller, so a report can stop partway.
 */
#include "runner/report/run_summary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "runner/report/console_helpers.h"
#include "runner/report/duration_text.h"

namespace caserun {
namespace {

// Writes `bytes` as `decode_utf8_lossy` gives them without building the whole text.
PlatformResult<void> write_lossy(TerminalWriter& out, std::string_view bytes) {
    PlatformResult<void> written;
    // The callback returns just a bool, so the full result, error included, is kept outside it in
    // `written`.
    decode_utf8_lossy_to(bytes, [&](std::string_view piece) {
        written = write_plain(out, piece);
        return written.ok();
    });
    return written;
}

}  // namespace

PlatformResult<void> write_section(TerminalWriter& out, std::string_view title,
                                   std::span<const TalliedCase> entries) {
    // Written twice, before the output blocks and again before the names; "failures" gives
    // "\nfailures:\n".
    const std::string heading = "\n" + std::string(title) + ":\n";
    if (auto written = write_plain(out, heading); !written)
        return written;

    // Without any output the blank line is skipped and the second heading directly follows the
    // first.
    const bool any_output =
        std::any_of(entries.begin(), entries.end(),
                    [](const TalliedCase& entry) { return !entry.output.empty(); });
    if (any_output) {
        if (auto written = write_plain(out, "\n"); !written)
            return written;
    }
    for (const TalliedCase& entry : entries) {
        if (entry.output.empty())
            continue;
        if (auto written =
                write_plain(out, "---- " + std::string(entry.descriptor->name) + " stdout ----\n");
            !written) {
            return written;
        }
        if (auto written = write_lossy(out, entry.output); !written)
            return written;
        // Ends the last line of output that lacks a final newline; output that has one gets a
        // blank line instead.
        if (auto written = write_plain(out, "\n"); !written)
            return written;
    }

    if (auto written = write_plain(out, heading); !written)
        return written;
    // The views are sorted in place of the entries, which keep their order; the names must stay
    // alive until the loop below ends.
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const TalliedCase& entry : entries)
        names.push_back(entry.descriptor->name);
    std::stable_sort(names.begin(), names.end());
    for (const std::string_view name : names) {
        if (auto written = write_plain(out, "    " + std::string(name) + "\n"); !written) {
            return written;
        }
    }
    return {};
}

PlatformResult<bool> write_run_finish(TerminalWriter& out, bool use_colour,
                                      FailureSections sections, const RunTally& tally) {
    if (tally.show_output) {
        if (auto written = write_section(out, "successes", tally.successes); !written) {
            return err(std::move(written).error());
        }
    }
    if (tally.failed_count != 0) {
        // With one failed case that is only in `time_limit_failures`, `failures_only` prints an
        // empty "failures" section, while `non_empty_lists` prints just the time-limit section.
        const bool all = sections == FailureSections::failures_only;
        if (all || !tally.failures.empty()) {
            if (auto written = write_section(out, "failures", tally.failures); !written) {
                return err(std::move(written).error());
            }
        }
        if (!all && !tally.time_limit_failures.empty()) {
            if (auto written =
                    write_section(out, "failures (time limit exceeded)", tally.time_limit_failures);
                !written) {
                return err(std::move(written).error());
            }
        }
    }

    // The verdict rests on the count alone, so a run of no cases is "ok".
    const bool passed = tally.failed_count == 0;
    if (auto written = write_plain(out, "\ntest result: "); !written) {
        return err(std::move(written).error());
    }
    if (auto written = passed ? write_coloured(out, use_colour, "ok", colour_green)
                              : write_coloured(out, use_colour, "FAILED", colour_red);
        !written) {
        return err(std::move(written).error());
    }
    // For example ". 3 passed; 1 failed; 0 ignored; 0 measured; 2 filtered out"; the measured
    // count is fixed text.
    const std::string counts = ". " + std::to_string(tally.passed_count) + " passed; " +
                               std::to_string(tally.failed_count) + " failed; " +
                               std::to_string(tally.ignored_count) + " ignored; 0 measured; " +
                               std::to_string(tally.filtered_out_count) + " filtered out";
    if (auto written = write_plain(out, counts); !written)
        return err(std::move(written).error());
    if (tally.elapsed) {
        const std::string finished = "; finished in " + fixed_seconds_text(*tally.elapsed, 2);
        if (auto written = write_plain(out, finished); !written) {
            return err(std::move(written).error());
        }
    }
    if (auto written = write_plain(out, "\n\n"); !written)
        return err(std::move(written).error());
    // False means that cases failed; an error result means that the report could not be written.
    return passed;
}

}  // namespace caserun
