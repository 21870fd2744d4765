#include "runner/ci_run.h"

#include <unordered_map>

#include "base/tool_time_limit.h"
#include "runner/shards.h"
#include "runner/stopwatch.h"

namespace caserun {

namespace {

std::string file_error(std::string_view what, const std::string& path, const PlatformError& error) {
    return std::string(what) + " " + path + ": " + error.display_text();
}

// Hands every step on unchanged, when there is no file to write; the JUnit sink builds on it.
class PassingSink : public RunEventSink {
  public:
    // Keeps only a reference, so `inner` must outlive this sink.
    explicit PassingSink(RunEventSink& inner) : inner_(inner) {}
    PlatformResult<void> filtered_out(std::uint64_t count) override {
        return inner_.filtered_out(count);
    }
    PlatformResult<void> run_start(std::uint64_t count,
                                   std::optional<std::uint64_t> seed) override {
        return inner_.run_start(count, seed);
    }
    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override {
        return inner_.case_start(descriptor);
    }
    PlatformResult<void> case_slow(const CaseDescriptor& descriptor) override {
        return inner_.case_slow(descriptor);
    }
    PlatformResult<void> case_result(CompletedCase completed) override {
        return inner_.case_result(std::move(completed));
    }

  private:
    RunEventSink& inner_;
};

// Hands every step on and keeps each result, with the real time from its start, for the file.
class JunitSink final : public PassingSink {
  public:
    JunitSink(RunEventSink& inner, JunitFile& file) : PassingSink(inner), file_(file) {}

    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override {
        // The key is the descriptor's address, so start and result must refer to the same object.
        // A repeated start of one descriptor restarts its watch.
        started_.insert_or_assign(&descriptor, Stopwatch());
        return PassingSink::case_start(descriptor);
    }
    PlatformResult<void> case_result(CompletedCase completed) override {
        // Filled from `completed` before the last line of this method moves it on to the inner
        // sink.
        JunitFileCase recorded{completed.descriptor, completed.result, {}, completed.output};
        // A result whose start was not seen is still recorded, with its initial time.
        if (auto started = started_.find(completed.descriptor); started != started_.end()) {
            recorded.time = started->second.elapsed();
            // Keeps the map down to cases that have started and have no result yet.
            started_.erase(started);
        }
        // Recorded before it is handed on, so an error from the inner sink does not lose the
        // result for the file.
        file_.add(std::move(recorded));
        return PassingSink::case_result(std::move(completed));
    }

  private:
    JunitFile& file_;
    std::unordered_map<const CaseDescriptor*, Stopwatch> started_;
};

}  // namespace

// The steps run in order and the first failure returns at once, without undoing earlier ones:
// `config` may already hold the extra filter and the status files may already exist.
Result<std::unique_ptr<CiRun>, std::string> CiRun::start(RunConfig& config,
                                                         std::string_view program) {
    Result<CiSettings, std::string> settings = ci_settings_from_environment();
    if (!settings)
        return err(settings.error());
    // Uses `new` directly because the constructor is private and `make_unique` could not call it.
    std::unique_ptr<CiRun> run(new CiRun());
    run->settings_ = std::move(settings).value();
    // Refers to the stored settings, not to the local result that was just moved from.
    const CiSettings& read = run->settings_;

    if (read.extra_filter)
        config.filters.push_back(*read.extra_filter);
    if (read.shard_status_file) {
        if (auto touched = touch_file(*read.shard_status_file); !touched) {
            return err(file_error("cannot touch the shard status file", *read.shard_status_file,
                                  touched.error()));
        }
    }
    // Done for a listing as well, so a listing also needs `normal_end` to clear the file.
    if (read.premature_exit_file) {
        if (auto touched = touch_file(*read.premature_exit_file); !touched) {
            return err(file_error("cannot create the premature-exit file",
                                  *read.premature_exit_file, touched.error()));
        }
    }
    // A listing runs nothing, so it has no results to file.
    if (read.junit_file && !config.list) {
        // An explicit suite name wins; otherwise "/bin/suite.exe" as `program` gives "suite".
        std::string suite =
            read.junit_suite_name ? *read.junit_suite_name : executable_stem(program);
        PlatformResult<std::unique_ptr<JunitFile>> junit =
            JunitFile::create(*read.junit_file, std::move(suite));
        if (!junit) {
            return err(file_error("cannot write the JUnit file", *read.junit_file, junit.error()));
        }
        run->junit_ = std::move(junit).value();
    }
    return run;
}

CiRun::~CiRun() = default;

// Without a shard setting, `selected` is left untouched.
void CiRun::keep_own_shard(std::vector<CaseDescriptor>& selected) const {
    if (settings_.shard)
        keep_shard(selected, *settings_.shard);
}

void CiRun::bound_tool_runs(std::size_t cases, std::size_t workers) const {
    set_tool_time_limit(
        tool_time_bound(settings_.tool_timeout, settings_.engine_timeout, cases, workers),
        settings_.tool_timeout ? "CASERUN_TOOL_TIMEOUT" : "TEST_TIMEOUT");
}

// The sink refers to `inner` and to the JUnit file that this object owns, so both must outlive it.
std::unique_ptr<RunEventSink> CiRun::observe(RunEventSink& inner) {
    if (junit_)
        return std::make_unique<JunitSink>(inner, *junit_);
    return std::make_unique<PassingSink>(inner);
}

Result<void, std::string> CiRun::finish_run(std::chrono::nanoseconds elapsed) {
    if (!junit_)
        return {};
    if (auto written = junit_->finish(elapsed); !written) {
        // `junit_file` has a value here, because `start` creates `junit_` only when that setting
        // is present.
        return err(
            file_error("cannot write the JUnit file", *settings_.junit_file, written.error()));
    }
    return {};
}

Result<void, std::string> CiRun::normal_end() {
    if (!settings_.premature_exit_file)
        return {};
    if (auto removed = remove_file(*settings_.premature_exit_file); !removed) {
        return err(file_error("cannot remove the premature-exit file",
                              *settings_.premature_exit_file, removed.error()));
    }
    return {};
}

}  // namespace caserun
