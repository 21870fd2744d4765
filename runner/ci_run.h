#pragma once
// What a run does for the test engine or CI machine that started it: the settings of
// ci_environment.h applied from start-up to the end of the run.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "runner/case_descriptor.h"
#include "runner/ci_environment.h"
#include "runner/report/junit_file.h"
#include "runner/run_config.h"
#include "runner/run_loop.h"

namespace caserun {

class CiRun {
  public:
    /// Reads the settings, adds the engine's filter to `config`, touches the shard status file,
    /// creates the premature-exit file and, for a run (not a listing), prepares the JUnit file
    /// of the suite at `program`. The error is the text of the error line (without "error: ").
    static Result<std::unique_ptr<CiRun>, std::string> start(RunConfig& config,
                                                             std::string_view program);
    ~CiRun();

    /// Drops the cases of other shards from `selected`.
    void keep_own_shard(std::vector<CaseDescriptor>& selected) const;
    /// Sets the bound of every tool run for `cases` cases on `workers` workers.
    void bound_tool_runs(std::size_t cases, std::size_t workers) const;
    /// A sink that hands every step to `inner` and records the results for the JUnit file.
    std::unique_ptr<RunEventSink> observe(RunEventSink& inner);
    /// Writes the JUnit file, if any; the error is the text of the error line.
    Result<void, std::string> finish_run(std::chrono::nanoseconds elapsed);
    /// The run or listing reached its end (whatever its cases did): the premature-exit file
    /// goes. The error is the text of the error line.
    Result<void, std::string> normal_end();

  private:
    CiRun() = default;
    CiSettings settings_;
    std::unique_ptr<JunitFile> junit_;
};

}  // namespace caserun
