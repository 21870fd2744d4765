/*
 * Carries the environment's settings through one run: `start` reads them, fills the config and
 * prepares the files, and the later calls use what it stored. The tool bound is set separately,
 * since it needs the numbers of cases and workers. The listener gathers results, `finish_run`
 * writes them out, and `normal_end` removes the premature-exit file. When that last call is never
 * reached, the file stays behind as the sign of an early end.
 */
#include "runner/ci/ci_run.h"

#include "base/missing_folders.h"
#include "base/output_file.h"
#include "base/output_target.h"
#include "base/tool_time_limit.h"
#include "runner/report/junit_file.h"
#include "runner/report/junit_recorder.h"

namespace caserun {

namespace {

std::string file_error(std::string_view what, const std::string& path, const PlatformError& error) {
    return std::string(what) + " " + path + ": " + error.display_text();
}

}  // namespace

Result<std::unique_ptr<CiRun>, std::string> CiRun::start(RunConfig& config,
                                                         std::string_view program) {
    Result<CiSettings, std::string> settings = ci_settings_from_environment();
    if (!settings)
        return err(settings.error());
    std::unique_ptr<CiRun> run(new CiRun());
    run->settings_ = std::move(settings).value();
    // Refers into the heap object, so it stays valid while the unique pointer is handed around.
    const CiSettings& read = run->settings_;

    // Both fields are assigned even when the setting is absent, which overwrites anything the
    // config held before.
    config.engine_filter = read.extra_filter;
    config.shard = read.shard;
    if (read.shard_status_file) {
        if (auto touched = touch_status_file(*read.shard_status_file); !touched) {
            return err(file_error("cannot touch the shard status file", *read.shard_status_file,
                                  touched.error()));
        }
    }
    if (read.premature_exit_file) {
        auto touched = touch_status_file(*read.premature_exit_file);
        if (!touched) {
            return err(file_error("cannot create the premature-exit file",
                                  *read.premature_exit_file, touched.error()));
        }
        // Touching succeeds for an existing file too; the value inside the result tells whether
        // this call made it, and `normal_end` relies on that.
        run->premature_exit_file_made_ = *touched;
    }
    // A listing runs nothing, so it has no results to file.
    if (read.junit_file && !config.list) {
        std::string suite =
            read.junit_suite_name ? *read.junit_suite_name : executable_stem(program);
        // A CI job names a results folder that nothing has made yet.
        make_missing_folders(*read.junit_file);
        PlatformResult<std::unique_ptr<JunitFile>> junit =
            JunitFile::create(*read.junit_file, std::move(suite), read.junit_locations);
        if (!junit) {
            return err(file_error("cannot write the JUnit file", *read.junit_file, junit.error()));
        }
        run->junit_ = std::move(junit).value();
        // The recorder is built from the stored file, so `junit_` must be filled first. Members
        // are destroyed in reverse order, so the recorder goes before the file.
        run->recorder_ = std::make_unique<JunitRecorder>(*run->junit_);
    }
    return run;
}

// Defined here because the header only declares the two JUnit classes, and deleting them through a
// unique pointer needs their full types.
CiRun::~CiRun() = default;

void CiRun::bound_tool_runs(std::size_t cases, std::size_t workers) const {
    // The name passed along is that of the variable that decides the bound, by the same precedence
    // as in `tool_time_bound`: the tool setting wins whenever it is set, even to zero.
    set_tool_time_limit(
        tool_time_bound(settings_.tool_timeout, settings_.engine_timeout, cases, workers),
        settings_.tool_timeout ? "CASERUN_TOOL_TIMEOUT" : "TEST_TIMEOUT");
}

RunEventSink* CiRun::junit_listener() {
    return recorder_.get();
}

// `junit_` exists only when a path was set, which is why the path can be dereferenced in the error
// below.
Result<void, std::string> CiRun::finish_run(std::chrono::nanoseconds elapsed) {
    if (!junit_)
        return {};
    if (auto written = junit_->finish(elapsed); !written) {
        return err(
            file_error("cannot write the JUnit file", *settings_.junit_file, written.error()));
    }
    return {};
}

Result<void, std::string> CiRun::normal_end() {
    // A file that was there before, or a device such as /dev/null, is never removed.
    if (!settings_.premature_exit_file || !premature_exit_file_made_ ||
        output_target(*settings_.premature_exit_file) != OutputTarget::regular_file) {
        return {};
    }
    if (auto removed = remove_file(*settings_.premature_exit_file); !removed) {
        return err(file_error("cannot remove the premature-exit file",
                              *settings_.premature_exit_file, removed.error()));
    }
    return {};
}

}  // namespace caserun
