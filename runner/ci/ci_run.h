#pragma once
// What a run does for the test engine or CI machine that started it: the settings of
// ci_environment.h applied from start-up to the end of the run.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "runner/ci/ci_environment.h"
#include "runner/run_config.h"
#include "runner/run_events.h"

namespace caserun {

class JunitFile;
class JunitRecorder;

class CiRun {
  public:
    /// Reads the settings, puts the engine's filter and shard into `config`, touches the shard
    /// status file, creates the premature-exit file and, for a run (not a listing), prepares
    /// the JUnit file of the suite at `program`. The error is the text of the error line
    /// (without "error: ").
    static Result<std::unique_ptr<CiRun>, std::string> start(RunConfig& config,
                                                             std::string_view program);
    ~CiRun();

    /// Sets the bound of every tool run for `cases` cases on `workers` workers.
    void bound_tool_runs(std::size_t cases, std::size_t workers) const;
    /// The listener that records the run for the JUnit file; null when there is no file.
    RunEventSink* junit_listener();
    /// Writes the JUnit file, if any; the error is the text of the error line.
    Result<void, std::string> finish_run(std::chrono::nanoseconds elapsed);
    /// The run or listing reached its end (whatever its cases did): the premature-exit file
    /// goes. The error is the text of the error line.
    Result<void, std::string> normal_end();

  private:
    CiRun() = default;
    CiSettings settings_;
    std::unique_ptr<JunitFile> junit_;
    std::unique_ptr<JunitRecorder> recorder_;
    // The premature-exit file is ours to remove only when this run made it.
    bool premature_exit_file_made_ = false;
};

}  // namespace caserun
