#include "runner/report/run_summary.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "runner/report/console_helpers.h"
#include "runner/report/duration_text.h"

namespace caserun {
namespace {

// Writes `bytes` as `decode_utf8_lossy` gives them without building the whole text: long valid
// stretches go out as they are, the rest through a buffer of bounded size.
PlatformResult<void> write_lossy(TerminalWriter& out, std::string_view bytes) {
    constexpr std::size_t buffer_limit = 64 * 1024;
    std::string buffer;
    const auto put = [&](std::string_view piece) -> PlatformResult<void> {
        if (buffer.size() + piece.size() > buffer_limit && !buffer.empty()) {
            if (auto written = write_plain(out, buffer); !written)
                return written;
            buffer.clear();
        }
        if (piece.size() > buffer_limit)
            return write_plain(out, piece);
        buffer += piece;
        return {};
    };
    std::size_t stretch = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const Utf8Step step = decode_utf8_step(bytes, at);
        if (step.code_point) {
            at += step.length;
            continue;
        }
        if (auto written = put(bytes.substr(stretch, at - stretch)); !written)
            return written;
        if (auto written = put("\xEF\xBF\xBD"); !written)
            return written;
        at += step.length;
        stretch = at;
    }
    if (auto written = put(bytes.substr(stretch)); !written)
        return written;
    if (buffer.empty())
        return {};
    return write_plain(out, buffer);
}

}  // namespace

PlatformResult<void> write_section(TerminalWriter& out, std::string_view title,
                                   std::span<const TalliedCase> entries) {
    const std::string heading = "\n" + std::string(title) + ":\n";
    if (auto written = write_plain(out, heading); !written)
        return written;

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
        if (auto written = write_plain(out, "\n"); !written)
            return written;
    }

    if (auto written = write_plain(out, heading); !written)
        return written;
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

    const bool passed = tally.failed_count == 0;
    if (auto written = write_plain(out, "\ntest result: "); !written) {
        return err(std::move(written).error());
    }
    if (auto written = passed ? write_coloured(out, use_colour, "ok", colour_green)
                              : write_coloured(out, use_colour, "FAILED", colour_red);
        !written) {
        return err(std::move(written).error());
    }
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
    return passed;
}

}  // namespace caserun
