#pragma once
// Shared by the tool's tests: a scratch home holding the host configuration, and a context
// that runs commands in-process with a fixed clock, environment and standard input.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch/file_ops.h"
#include "scratch/scratch_dir.h"
#include "vorn/tool_context.h"

namespace vorn::testing {

/// 2026-12-20T10:00:00Z, the time every in-process run sees.
inline constexpr UnixSeconds fixed_now = 1797760800;

/// The whole content of `path`, or nothing when it cannot be opened.
inline std::optional<std::string> file_content(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// A fresh home as the suite prepares it: `.claude` with both files, and an empty `drelk`.
class ScratchHome {
  public:
    ScratchHome() : dir_(make()) {
        const std::string claude = caserun::join_path(path(), ".claude");
        EXPECT_TRUE(caserun::create_dir_tree(claude).ok());
        EXPECT_TRUE(caserun::write_file(caserun::join_path(claude, "settings.json"),
                                        R"({"env":{},"hooks":{}})")
                        .ok());
        EXPECT_TRUE(caserun::write_file(caserun::join_path(claude, "LIVE_AGENT_IDS.json"),
                                        R"({"ids":[],"last_used":""})")
                        .ok());
        EXPECT_TRUE(caserun::create_dir_tree(drelk()).ok());
    }

    const std::string& path() const { return dir_.path(); }
    std::string join(const std::string& name) const { return caserun::join_path(path(), name); }
    std::string drelk() const { return join("drelk"); }
    std::string store() const { return caserun::join_path(drelk(), "alarms.jsonl"); }
    std::string settings() const {
        return caserun::join_path(caserun::join_path(path(), ".claude"), "settings.json");
    }
    /// The store's bytes; empty when no alarm was ever stored.
    std::string stored() const { return file_content(store()).value_or(""); }

  private:
    static caserun::ScratchDir make() {
        auto made = caserun::make_scratch_dir();
        if (!made.ok()) {
            ADD_FAILURE() << "no scratch directory: " << made.error().debug_text();
            return caserun::ScratchDir("");
        }
        return std::move(made).value();
    }

    caserun::ScratchDir dir_;
};

/// The world an in-process run sees.
struct FakeWorld {
    std::map<std::string, std::string> environment;
    std::string standard_input;
    UnixSeconds now = fixed_now;

    /// `HOME`, `USERPROFILE` and `DRELK_HOME` set as the suite sets them for `home`.
    static FakeWorld for_home(const ScratchHome& home) {
        FakeWorld world;
        world.environment = {
            {"HOME", home.path()}, {"USERPROFILE", home.path()}, {"DRELK_HOME", home.drelk()}};
        return world;
    }

    ToolContext context() const {
        ToolContext context;
        context.environment_variable = [this](const std::string& name) {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt
                                              : std::optional<std::string>(found->second);
        };
        context.read_standard_input = [this](std::size_t limit) -> Result<std::string> {
            return standard_input.substr(0, limit);
        };
        context.now = [this] { return now; };
        return context;
    }
};

/// The lines of `text`, each without its line feed.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace vorn::testing
