#pragma once
// Running one of the alarm-intake cases in-process against a tool double that answers as told,
// each in a private temporary directory, and the verdict it comes to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/case_abort.h"
#include "base/debug_text.h"
#include "launcher/launcher.h"
#include "runner/case_descriptor.h"
#include "scratch/scratch_dir.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_paths.h"

extern const caserun::TestTable generated_test_table;
caserun::LaunchDescription prepare_scratch_home(const std::string& home);

namespace caserun::testing {

inline bool windows_build() {
    return std::string(CASERUN_TEST_EXE_SUFFIX) == ".exe";
}

inline const CaseDescriptor& find_case(const std::string& name) {
    for (const CaseDescriptor* descriptor : generated_test_table) {
        if (descriptor->name == name)
            return *descriptor;
    }
    throw std::runtime_error("no case " + name);
}

struct Verdict {
    bool passed = true;
    std::string message;
    std::string location;

    bool operator==(const Verdict&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Verdict& verdict) {
    if (verdict.passed)
        return out << "passed";
    return out << "failed at " << verdict.location << " with " << debug_string(verdict.message);
}

/// How `body` ends: passed, or failed with the message and the "line:column" in the cases
/// file of the step that aborted it.
template <class Body>
Verdict run_body(Body&& body) {
    try {
        body();
        return {};
    } catch (const CaseAbort& abort) {
        EXPECT_EQ(abort.where.file_name(), std::string("tests/new_alarm_intake.cpp"));
        return {false, abort.message,
                std::to_string(abort.where.line()) + ":" + std::to_string(abort.where.column())};
    }
}

inline Verdict failure(const std::string& message, const std::string& location) {
    return {false, message, location};
}

inline std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        text.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return text;
}

// Every case runs with a private temporary directory, so that what a case leaves behind shows.
class IntakeCases : public ::testing::Test {
  protected:
    void SetUp() override {
        temp_ = std::make_unique<ScratchDir>(std::move(make_scratch_dir().value()));
        env_.set(windows_build() ? "TMP" : "TMPDIR", temp_->path());
        if (windows_build())
            env_.set("TEMP", temp_->path());
        env_.set("CASERUN_BIN_vorn", helper_program("tool_double"));
        for (const char* name : {"DOUBLE_EXIT_CODE", "DOUBLE_STDOUT_HEX", "DOUBLE_STDERR_HEX",
                                 "DOUBLE_READ_STDIN", "DOUBLE_RECORD", "DOUBLE_SLEEP_MS"}) {
            env_.unset(name);
        }
    }

    void TearDown() override {
        EXPECT_EQ(entries_in(temp_->path()), std::vector<std::string>{})
            << "a case left its scratch directory behind";
    }

    // The double exits with `exit_code` after writing `out` and `err`.
    void answer(std::uint32_t exit_code, std::string_view out, std::string_view err) {
        env_.set("DOUBLE_EXIT_CODE", std::to_string(exit_code));
        env_.set("DOUBLE_STDOUT_HEX", hex(out));
        env_.set("DOUBLE_STDERR_HEX", hex(err));
    }

    // The names in `directory`, sorted.
    static std::vector<std::string> entries_in(const std::string& directory) {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::u8path(directory))) {
            const std::u8string name = entry.path().filename().u8string();
            names.emplace_back(name.begin(), name.end());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScopedEnv env_;
    std::unique_ptr<ScratchDir> temp_;
};

}  // namespace caserun::testing
