// The runner's command line over arbitrary argument vectors and settings variables: every input
// gives the help text, an error text or a configuration, and the same one twice in a row.
//
// Input: the first byte says which of the settings variables are set (bits 0 to 6, in the
// order of `settings_variables`) and whether writing the help text fails (bit 7). The rest,
// split at NUL bytes, gives first the values of the variables that are set, then the
// arguments, the program path first.

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "runner/decimal.h"
#include "runner/options/command_line.h"
#include "runner/options/environment_settings.h"
#include "selftest/support/scoped_env.h"

namespace {

using namespace caserun;
using caserun::fuzz::check_invariant;

constexpr std::array<std::string_view, 7> settings_variables = {
    unstable_variable,  no_capture_variable,       shuffle_variable,     shuffle_seed_variable,
    unit_time_variable, integration_time_variable, doctest_time_variable};

constexpr std::string_view logfile_warning = "warning: `--logfile` is deprecated";
constexpr std::string_view help_failure_prefix = "io error when writing the help text: ";

class RecordingOutput : public ParserOutput {
  public:
    explicit RecordingOutput(bool help_fails) : help_fails_(help_fails) {}

    PlatformResult<void> write_help(std::string_view text) override {
        ++help_writes;
        help = text;
        if (help_fails_)
            return err(PlatformError::fixed(ErrorKind::BrokenPipe, "sink closed"));
        return {};
    }
    void write_warning(std::string_view text) override { warnings.emplace_back(text); }

    int help_writes = 0;
    std::string help;
    std::vector<std::string> warnings;

  private:
    bool help_fails_;
};

// A malformed seed or time limit stops the process on purpose (status 101); such values are
// left out, so that a deliberate stop is never taken for a crash.
bool stops_the_run(std::string_view name, const std::string& value) {
    if (name == shuffle_seed_variable)
        return !parse_decimal<std::uint64_t>(value).ok();
    if (name == unit_time_variable || name == integration_time_variable ||
        name == doctest_time_variable) {
        return !parse_time_threshold(name, value).ok();
    }
    return false;
}

std::vector<std::string> split_at_nul(std::string_view text) {
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    while (true) {
        const std::size_t nul = text.find('\0');
        fields.emplace_back(text.substr(0, nul));
        if (nul == std::string_view::npos)
            return fields;
        text.remove_prefix(nul + 1);
    }
}

std::string outcome_summary(const ParseOutcome& outcome) {
    if (std::holds_alternative<HelpPrinted>(outcome))
        return "help";
    if (const auto* error = std::get_if<CommandLineError>(&outcome))
        return "error " + error->text;
    const RunConfig& config = std::get<RunConfig>(outcome);
    std::string summary = "config";
    summary += config.list ? " list" : "";
    summary += " filters " + std::to_string(config.filters.size());
    summary += " skip " + std::to_string(config.skip.size());
    summary += " threads " + std::to_string(config.test_threads.value_or(0));
    summary += " seed " + std::to_string(config.shuffle_seed.value_or(0));
    summary += " format " + std::to_string(static_cast<int>(config.format));
    summary += config.shuffle ? " shuffle" : "";
    summary += config.no_capture ? " no-capture" : "";
    return summary;
}

void check_outcome(const ParseOutcome& outcome, const RecordingOutput& output, bool help_fails,
                   const std::vector<std::string>& args) {
    if (std::holds_alternative<HelpPrinted>(outcome)) {
        check_invariant(!help_fails, "help reported as printed although writing it failed");
        check_invariant(output.help_writes == 1 && !output.help.empty(),
                        "help reported without one write of a help text");
        check_invariant(output.warnings.empty(), "a warning together with the help text");
        return;
    }
    if (const auto* error = std::get_if<CommandLineError>(&outcome)) {
        check_invariant(!error->text.empty(), "an empty error text");
        check_invariant(output.warnings.empty(), "a warning although the command line was refused");
        if (output.help_writes != 0) {
            check_invariant(help_fails && error->text.starts_with(help_failure_prefix),
                            "help written but the command line refused");
        }
        return;
    }
    const RunConfig& config = std::get<RunConfig>(outcome);
    check_invariant(output.help_writes == 0, "help written for a run");
    check_invariant(!config.test_threads || *config.test_threads > 0, "a thread count of 0");
    if (config.logfile) {
        check_invariant(output.warnings.size() == 1 && output.warnings[0] == logfile_warning,
                        "--logfile without exactly one deprecation warning");
    } else {
        check_invariant(output.warnings.empty(), "a warning without --logfile");
    }
    // Every filter is an argument given, never a piece of one.
    for (const std::string& filter : config.filters) {
        bool given = false;
        for (std::size_t i = 1; i < args.size() && !given; ++i)
            given = args[i] == filter;
        check_invariant(given, "a filter that is not one of the arguments");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const bool help_fails = (flags & 0x80) != 0;
    std::vector<std::string> fields = split_at_nul(caserun::fuzz::input_text(data + 1, size - 1));

    // Puts the settings variables back as they were before the input ran.
    caserun::testing::ScopedEnv saved;
    std::size_t next_field = 0;
    for (std::size_t i = 0; i < settings_variables.size(); ++i) {
        std::optional<std::string> value;
        if ((flags >> i) & 1) {
            value = next_field < fields.size() ? fields[next_field] : std::string();
            ++next_field;
            if (stops_the_run(settings_variables[i], *value))
                value.reset();
        }
        if (value) {
            saved.set(settings_variables[i], *value);
        } else {
            saved.unset(settings_variables[i]);
        }
    }
    const std::vector<std::string> args(
        fields.begin() + static_cast<std::ptrdiff_t>(std::min(next_field, fields.size())),
        fields.end());

    RecordingOutput first_output(help_fails);
    const ParseOutcome first = parse_command_line(args, first_output);
    check_outcome(first, first_output, help_fails, args);

    RecordingOutput second_output(help_fails);
    const ParseOutcome second = parse_command_line(args, second_output);
    check_invariant(outcome_summary(first) == outcome_summary(second),
                    "two parses of one command line differ");
    check_invariant(first_output.help == second_output.help, "two help texts differ");
    return 0;
}
