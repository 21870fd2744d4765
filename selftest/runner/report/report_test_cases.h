#pragma once
// Descriptors and results the report tests run through the formatters.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runner/case_descriptor.h"
#include "runner/case_result.h"
#include "runner/report/report.h"
#include "runner/run_config.h"
#include "selftest/support/recording_writer.h"

namespace caserun::testing {

/// Integration cases, one unit case and one ignored case, with names in byte order.
inline constexpr CaseDescriptor case_alpha{
    "alpha", false, std::nullopt,      "tests/t.cpp",         1,      1,
    1,       6,     ShouldPanic::none, CaseKind::integration, nullptr};
inline constexpr CaseDescriptor case_beta{
    "beta", false, std::nullopt,      "tests/t.cpp",         2,      1,
    2,      5,     ShouldPanic::none, CaseKind::integration, nullptr};
inline constexpr CaseDescriptor case_gamma{
    "gamma", false, std::nullopt,      "tests/t.cpp",         3,      1,
    3,       6,     ShouldPanic::none, CaseKind::integration, nullptr};
inline constexpr CaseDescriptor case_unit{
    "unit_case", false, std::nullopt,      "tests/t.cpp",  4,      1,
    4,           10,    ShouldPanic::none, CaseKind::unit, nullptr};
inline constexpr CaseDescriptor case_skipped{
    "skipped", true, std::nullopt,      "tests/t.cpp",         5,      1,
    5,         8,    ShouldPanic::none, CaseKind::integration, nullptr};

/// A completed case with the given result kind and output.
inline CompletedCase completed(const CaseDescriptor& descriptor, CaseResult::Kind kind,
                               std::string output = {}, std::string message = {},
                               std::optional<std::chrono::nanoseconds> exec_time = {}) {
    return CompletedCase{
        &descriptor, CaseResult{kind, std::move(message)}, exec_time, std::move(output), {}};
}

/// A configuration for `format` without colour.
inline RunConfig plain_config(OutputFormat format = OutputFormat::pretty) {
    RunConfig config;
    config.color = ColorChoice::never;
    config.format = format;
    return config;
}

/// A run report on a recording writer, or a test failure.
inline std::unique_ptr<RunReport> make_report(const RunConfig& config, std::size_t workers,
                                              std::string& record,
                                              RecordingWriter::Options options = {}) {
    auto report =
        RunReport::create(config, workers, std::make_unique<RecordingWriter>(record, options));
    if (!report) {
        ADD_FAILURE() << report.error().debug_text();
        return nullptr;
    }
    return std::move(report).value();
}

}  // namespace caserun::testing
