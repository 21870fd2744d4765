#pragma once
// A private directory tree for description-search tests, removed when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "runner/terminal/terminfo_search.h"
#include "selftest/runner/terminal/terminfo_builder.h"

namespace caserun::testing {

class TerminfoTree : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        root_ =
            std::filesystem::temp_directory_path() / ("caserun-terminfo-" + std::to_string(seed()));
        std::filesystem::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    /// The path of `relative` under the tree's root, as the search sees it.
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    /// Writes `bytes` at `relative`, creating the directories on the way.
    void put(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    /// A valid compiled file whose first name is `name`.
    static std::string entry(const std::string& name) {
        TerminfoSource source;
        source.names = name + "|" + name + " test entry";
        source.numbers = {{"colors", 8}};
        source.strings = {{"setaf", "\x1b[3%p1%dm"}, {"setab", "\x1b[4%p1%dm"}};
        return TerminfoBuilder::build(source);
    }

    /// The first name of what the search finds, or "(none)".
    static std::string found_name(const TerminfoEnvironment& environment) {
        auto description = find_terminfo_description(environment);
        if (!description)
            return "(none)";
        return description->names.empty() ? "(no name)" : description->names.front();
    }

    std::filesystem::path root_;
};

}  // namespace caserun::testing
