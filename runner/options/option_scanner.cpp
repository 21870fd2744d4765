/*
 * Walks the arguments once from left to right and sorts each into a filter, a long option or a
 * cluster of short ones, filing values under the id of the matching table row. Arguments are
 * fetched in one place, `take`, which checks the text and moves the position on, also when an
 * option claims the next argument as its value. Repetitions are looked for only after the walk, so
 * a malformed argument anywhere is reported ahead of them. The first error ends the scan.
 */
#include "runner/options/option_scanner.h"

#include <string_view>

#include "base/utf8.h"

namespace caserun {

namespace {

// Callers pass the name without dashes or attached value, so `--foo=1` is reported as 'foo'.
std::string unrecognized(std::string_view name) {
    return "Unrecognized option: '" + std::string(name) + "'";
}

std::string missing_argument(std::string_view name) {
    return "Argument to option '" + std::string(name) + "' missing";
}

// Positions count the program path as 0, so the first argument after it is 1.
std::string not_valid_text(std::size_t position) {
    return "argument " + std::to_string(position) + " is not valid Unicode text";
}

class Scanner {
  public:
    explicit Scanner(const std::vector<std::string>& args) : args_(args) {}

    Result<ScannedArguments, std::string> run() {
        // Also holds for an empty vector: `next_` starts at 1, so nothing is read.
        while (next_ < args_.size()) {
            if (Result<void, std::string> step = scan_one(); !step)
                return err(step.error());
        }
        if (Result<void, std::string> check = check_repetitions(); !check) {
            return err(check.error());
        }
        return std::move(scanned_);
    }

  private:
    // Takes the next argument, refusing one that is not text: it could be neither matched
    // against an option name nor shown back to the user.
    Result<std::string_view, std::string> take() {
        const std::size_t position = next_++;
        const std::string& arg = args_[position];
        if (!is_valid_utf8(arg))
            return err(not_valid_text(position));
        // The view points into `args_`; what is kept is copied into strings by `add` and the
        // filter list.
        return std::string_view(arg);
    }

    Result<void, std::string> scan_one() {
        Result<std::string_view, std::string> taken = take();
        if (!taken)
            return err(taken.error());
        const std::string_view arg = *taken;
        // After `--` everything is a filter, so `-- --list` filters by the text `--list`. A `--`
        // claimed as the value of an option does not get here.
        if (arg == "--") {
            while (next_ < args_.size()) {
                Result<std::string_view, std::string> filter = take();
                if (!filter)
                    return err(filter.error());
                scanned_.filters.emplace_back(*filter);
            }
            return {};
        }
        // A lone `-` is a filter too. The test for an empty argument comes first because `front()`
        // needs a character.
        if (arg.empty() || arg == "-" || arg.front() != '-') {
            scanned_.filters.emplace_back(arg);
            return {};
        }
        if (arg.starts_with("--"))
            return scan_long(arg.substr(2));
        return scan_cluster(arg.substr(1));
    }

    Result<void, std::string> scan_long(std::string_view text) {
        const std::size_t equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        const OptionRow* row = find_long_option(name);
        if (row == nullptr)
            return err(unrecognized(name));
        if (equals == std::string_view::npos)
            return record(*row, name);
        // Only the first `=` splits, so `--logfile=a=b` gives `a=b`. With `--skip=` the value is
        // empty and the next argument is not claimed.
        const std::string_view attached = text.substr(equals + 1);
        if (row->kind == OptionKind::flag) {
            return err("Option '" + std::string(name) + "' does not take an argument");
        }
        add(*row, attached);
        return {};
    }

    Result<void, std::string> scan_cluster(std::string_view cluster) {
        std::size_t at = 0;
        while (at < cluster.size()) {
            // A short name is one character, which may take several bytes.
            const std::size_t length = decode_utf8_step(cluster, at).length;
            const std::string_view name = cluster.substr(at, length);
            at += length;
            const OptionRow* row = find_short_option(name);
            if (row == nullptr)
                return err(unrecognized(name));
            // The rest of the cluster is the value: `-qZfoo` records `q` and then `Z` with `foo`.
            // An equals sign is not special here, so `-Z=x` gives `=x`.
            if (row->kind != OptionKind::flag && at < cluster.size()) {
                add(*row, cluster.substr(at));
                return {};
            }
            // Reached by a flag or by an option that ends the cluster. The latter claims the next
            // argument, and the loop then ends because no characters remain.
            if (Result<void, std::string> recorded = record(*row, name); !recorded) {
                return recorded;
            }
        }
        return {};
    }

    // Records an option written without an attached value: a flag as it is, anything else
    // with the next argument, whatever it looks like.
    Result<void, std::string> record(const OptionRow& row, std::string_view written_name) {
        if (row.kind == OptionKind::flag) {
            // The empty text is only a marker: `has` and the repetition check look at the number
            // of entries.
            add(row, "");
            return {};
        }
        if (next_ >= args_.size())
            return err(missing_argument(written_name));
        Result<std::string_view, std::string> value = take();
        if (!value)
            return err(value.error());
        add(row, *value);
        return {};
    }

    void add(const OptionRow& row, std::string_view value) {
        scanned_.occurrences[static_cast<std::size_t>(row.id)].emplace_back(value);
    }

    Result<void, std::string> check_repetitions() const {
        for (const OptionRow& row : option_table()) {
            if (row.kind == OptionKind::multi)
                continue;
            // This limit is what lets `ScannedArguments::value` return the first entry as the only
            // one. It applies to each row, so `--no-capture --nocapture` passes.
            if (scanned_.values(row.id).size() > 1) {
                // The long name is preferred whichever form was written: `-q -q` is reported as
                // 'quiet', while a repeated `-Z` has only 'Z' to show.
                const std::string_view name =
                    row.long_name.empty() ? row.short_name : row.long_name;
                return err("Option '" + std::string(name) + "' given more than once");
            }
        }
        return {};
    }

    const std::vector<std::string>& args_;
    // The program path is not scanned.
    std::size_t next_ = 1;
    ScannedArguments scanned_;
};

}  // namespace

Result<ScannedArguments, std::string> scan_arguments(const std::vector<std::string>& args) {
    return Scanner(args).run();
}

}  // namespace caserun
