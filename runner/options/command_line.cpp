/*
 * Parses the process arguments in two stages: the scanner sorts them into option occurrences and
 * filters, then a `Settings` object checks these in a fixed order and fills a `RunConfig`. The
 * order matters because the `-Z` gate sets the flag that the later experimental checks read, and
 * the time limits depend on two flags read just before them. Refused arguments come back as a
 * `CommandLineError`, while a malformed time limit or seed variable goes to `fatal_runner_abort`
 * on the spot. Help is answered between the stages.
 */
#include "runner/options/command_line.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "runner/abort_report.h"
#include "runner/decimal.h"
#include "runner/options/environment_settings.h"
#include "runner/options/help_text.h"
#include "runner/options/option_scanner.h"

namespace caserun {

namespace {

using Id = OptionId;

// Starts with a space because `experimental_error` appends it straight after the kind word.
constexpr std::string_view experimental_tail =
    " is accepted only with `-Z unstable-options` on a development build of the toolchain";

std::string experimental_error(std::string_view name, std::string_view what) {
    return "the \"" + std::string(name) + "\" " + std::string(what) +
           std::string(experimental_tail);
}

// Turns the scanned arguments into a `RunConfig`, one check after the other; the first
// failing check ends parsing with its text.
class Settings {
  public:
    // Keeps references to both arguments, so they must outlive the object; `parse_command_line`
    // uses it only within one expression.
    Settings(const ScannedArguments& given, ParserOutput& output)
        : given_(given), output_(output) {}

    // Call it once per object: the last step moves `config_` out.
    Result<RunConfig, std::string> build() {
        if (auto step = experimental_gate(); !step)
            return err(step.error());
        if (auto step = experimental_flags(); !step)
            return err(step.error());
        // Has to follow `experimental_flags`, which sets the two fields that decide whether the
        // time variables are read.
        time_limits();
        if (auto step = shuffle(); !step)
            return err(step.error());
        if (auto step = selection(); !step)
            return err(step.error());
        if (auto step = output_settings(); !step)
            return err(step.error());
        // Written only once nothing can be refused any more.
        if (config_.logfile)
            output_.write_warning("warning: `--logfile` is deprecated");
        // `config_` is a member, so a plain return would copy it.
        return std::move(config_);
    }

  private:
    Result<void, std::string> experimental_gate() {
        const std::string* value = given_.value(Id::unstable);
        // Leaving out `-Z` is no error in itself; `experimental_` stays false and the later steps
        // refuse what needs it.
        if (value == nullptr)
            return {};
        // Asked before the value is looked at, so with the gate closed `-Z foo` and `-Z
        // unstable-options` get the same message.
        if (!unstable_gate_open()) {
            return err(std::string(
                "the option `Z` is accepted only on a development build of the toolchain"));
        }
        if (*value != "unstable-options")
            return err(std::string("Unrecognized option to `Z`"));
        experimental_ = true;
        return {};
    }

    // An experimental flag, refused unless `-Z unstable-options` was accepted.
    Result<bool, std::string> experimental_flag(Id id) const {
        const bool present = given_.has(id);
        if (present && !experimental_) {
            return err(experimental_error(option_row(id).long_name, "flag"));
        }
        // An absent flag is a successful result holding false, so callers test the result for an
        // error first and read the bool after that.
        return present;
    }

    Result<void, std::string> experimental_flags() {
        // Fields and ids pair up by position, so a new flag goes into both arrays at the same
        // place. The order also decides which flag a refusal names: without `-Z`, `--report-time
        // --fail-fast` is refused for `fail-fast`.
        bool* const fields[] = {&config_.force_run_in_process, &config_.exclude_should_panic,
                                &config_.fail_fast, &report_time_, &ensure_time_};
        const Id ids[] = {Id::force_run_in_process, Id::exclude_should_panic, Id::fail_fast,
                          Id::report_time, Id::ensure_time};
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            Result<bool, std::string> present = experimental_flag(ids[i]);
            if (!present)
                return err(present.error());
            *fields[i] = *present;
        }
        return {};
    }

    void time_limits() {
        // Without either flag the variables are not read, so a malformed one does not stop such a
        // run.
        if (!report_time_ && !ensure_time_)
            return;
        Result<TimeLimits, std::string> limits = time_limits_from_environment(ensure_time_);
        // The limits are read right after this, which relies on `fatal_runner_abort` not
        // returning.
        if (!limits)
            fatal_runner_abort(limits.error());
        config_.time_limits = *limits;
    }

    Result<void, std::string> shuffle() {
        Result<bool, std::string> shuffle = experimental_flag(Id::shuffle);
        if (!shuffle)
            return err(shuffle.error());
        // The variable counts only together with `-Z`. Otherwise it is ignored without a message,
        // whereas the flag is refused.
        config_.shuffle = *shuffle || (experimental_ && switch_from_environment(shuffle_variable));

        const std::string* seed = given_.value(Id::shuffle_seed);
        if (seed != nullptr && !experimental_) {
            return err(experimental_error(option_row(Id::shuffle_seed).long_name, "option"));
        }
        // The command line wins over the variable: with `--shuffle-seed 7` the variable is not
        // read, so a malformed one goes unnoticed. Only the seed is stored here; `shuffle` stays
        // as set above.
        if (seed != nullptr) {
            Result<std::uint64_t, std::string> parsed = parse_decimal<std::uint64_t>(*seed);
            if (!parsed) {
                return err(
                    "argument for --shuffle-seed must be a number (error: " + parsed.error() + ")");
            }
            config_.shuffle_seed = *parsed;
        } else if (experimental_) {
            Result<std::optional<std::uint64_t>, std::string> from_environment =
                shuffle_seed_from_environment();
            if (!from_environment)
                fatal_runner_abort(from_environment.error());
            // May assign an empty optional, which means that no seed was chosen.
            config_.shuffle_seed = *from_environment;
        }
        return {};
    }

    Result<void, std::string> selection() {
        config_.exact = given_.has(Id::exact);
        config_.list = given_.has(Id::list);
        config_.skip = given_.values(Id::skip);
        config_.bench = given_.has(Id::bench);
        // `--bench` alone turns the cases off and `--test` brings them back: with neither only
        // cases run, with both cases and benchmarks.
        config_.run_cases = !config_.bench || given_.has(Id::test);
        if (const std::string* path = given_.value(Id::logfile))
            config_.logfile = *path;

        const bool include = given_.has(Id::include_ignored);
        const bool only = given_.has(Id::ignored);
        if (include && only) {
            return err(
                std::string("the options --include-ignored and --ignored are mutually exclusive"));
        }
        // At most one of the two is set after the check above, so the order of these tests does
        // not matter.
        config_.ignored_mode = include ? IgnoredMode::include
                               : only  ? IgnoredMode::only
                                       : IgnoredMode::normal;
        config_.filters = given_.filters;
        return {};
    }

    Result<void, std::string> output_settings() {
        // The variable can only add to the flags: a value of "0" does not undo `--no-capture` on
        // the command line.
        config_.no_capture = given_.has(Id::no_capture) || given_.has(Id::nocapture) ||
                             switch_from_environment(no_capture_variable);

        if (const std::string* threads = given_.value(Id::test_threads)) {
            Result<std::size_t, std::string> count = parse_decimal<std::size_t>(*threads);
            if (!count) {
                return err("argument for --test-threads must be a number > 0 (error: " +
                           count.error() + ")");
            }
            // Zero parses as a number, so it needs a check of its own.
            if (*count == 0)
                return err(std::string("argument for --test-threads must not be 0"));
            config_.test_threads = *count;
        }

        if (auto step = color(); !step)
            return err(step.error());
        if (auto step = format(); !step)
            return err(step.error());
        config_.show_output = given_.has(Id::show_output);
        return {};
    }

    Result<void, std::string> color() {
        const std::string* value = given_.value(Id::color);
        if (value == nullptr || *value == "auto") {
            config_.color = ColorChoice::auto_;
        } else if (*value == "always") {
            config_.color = ColorChoice::always;
        } else if (*value == "never") {
            config_.color = ColorChoice::never;
        } else {
            // The comparison is exact, so `Always` ends here too.
            return err("argument for --color must be auto, always, or never (was " + *value + ")");
        }
        return {};
    }

    Result<void, std::string> format() {
        const std::string* value = given_.value(Id::format);
        if (value == nullptr) {
            // `--quiet` is looked at only when `--format` is absent: `--quiet --format=pretty`
            // gives the pretty format.
            config_.format = given_.has(Id::quiet) ? OutputFormat::terse : OutputFormat::pretty;
        } else if (*value == "pretty") {
            config_.format = OutputFormat::pretty;
        } else if (*value == "terse") {
            config_.format = OutputFormat::terse;
        } else if (*value == "json" || *value == "junit") {
            // The message names the value, not the option: without `-Z`, `--format=json` is
            // refused as the "json" format.
            if (!experimental_)
                return err(experimental_error(*value, "format"));
            config_.format = *value == "json" ? OutputFormat::json : OutputFormat::junit;
        } else {
            return err("argument for --format must be pretty, terse, json or junit (was " + *value +
                       ")");
        }
        return {};
    }

    const ScannedArguments& given_;
    ParserOutput& output_;
    RunConfig config_;
    // Set only by `experimental_gate`, which therefore runs before the steps that read it.
    bool experimental_ = false;
    // This and `ensure_time_` are not part of `config_`; they only steer `time_limits`.
    bool report_time_ = false;
    bool ensure_time_ = false;
};

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& args, ParserOutput& output) {
    Result<ScannedArguments, std::string> scanned = scan_arguments(args);
    if (!scanned)
        return CommandLineError{std::move(scanned).error()};

    // Help wins over every check, but not over a malformed command line.
    if (scanned->has(Id::help)) {
        // `front()` must not be called on an empty vector, so a missing program path becomes an
        // empty optional.
        const std::optional<std::string_view> program =
            args.empty() ? std::nullopt : std::optional<std::string_view>(args.front());
        PlatformResult<void> written = output.write_help(help_text(program));
        if (!written) {
            return CommandLineError{"io error when writing the help text: " +
                                    written.error().debug_text()};
        }
        // Returned before `Settings` is built, so `--help --color=pink` prints the help, while
        // `--help --bogus` was already refused by the scanner.
        return HelpPrinted{};
    }

    Result<RunConfig, std::string> config = Settings(*scanned, output).build();
    if (!config)
        return CommandLineError{std::move(config).error()};
    return std::move(config).value();
}

ParseOutcome parse_command_line(const std::vector<std::string>& args) {
    const std::unique_ptr<ParserOutput> output = make_standard_parser_output();
    return parse_command_line(args, *output);
}

}  // namespace caserun
