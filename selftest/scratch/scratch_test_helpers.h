#pragma once
// What the scratch-directory and file tests share: a private temporary directory for the
// process, and looking at files without the code under test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "scratch/file_ops.h"
#include "scratch/process_directories.h"
#include "scratch/scratch_dir.h"
#include "selftest/support/scoped_env.h"

namespace caserun::testing {

/// `path` (UTF-8) for the standard file-system library.
inline std::filesystem::path fs_path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

/// The whole content of the file `path`, or nothing when it cannot be read.
inline std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(fs_path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The names in the directory `path`, sorted; empty when it cannot be listed.
inline std::vector<std::string> entry_names(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fs_path(path), error)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// Whether anything stands at `path` (a link counts, whatever it points to).
inline bool entry_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(fs_path(path), error).type() !=
           std::filesystem::file_type::not_found;
}

/// Expects the directory `path` to be open to its owner only: POSIX mode 0700. Windows gives
/// scratch directories the default security, so there it only expects a directory.
void expect_owner_only(const std::string& path);

/// A test whose process temporary directory is a private, empty folder (`base()`), inside a
/// scratch directory of the real one. POSIX reads TMPDIR, Windows TMP (then TEMP); all three
/// are set, so both platforms see the folder.
class PrivateTempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Result<ScratchDir, PathError> made = make_scratch_dir();
        ASSERT_TRUE(made.ok()) << made.error().debug_text();
        holder_.emplace(std::move(made).value());
        base_ = join_path(holder_->path(), "base");
        ASSERT_TRUE(create_dir_tree(base_).ok());
        point_temp_dir_at(base_);
    }

    /// Makes `path` the process temporary directory until the test ends.
    void point_temp_dir_at(const std::string& path) {
        env_.set("TMPDIR", path).set("TMP", path).set("TEMP", path);
    }

    /// A path inside the private area but outside `base()`, for canaries and the like.
    std::string outside(const std::string& name) const { return join_path(holder_->path(), name); }

    const std::string& base() const { return base_; }

    /// The temporary directory as the platform now reports it (Windows: ending in `\`).
    std::string reported_base() const {
        PlatformResult<std::string> base = system_temp_dir();
        EXPECT_TRUE(base.ok()) << base.error().debug_text();
        return base.ok() ? *base : std::string();
    }

  private:
    std::optional<ScratchDir> holder_;
    std::string base_;
    ScopedEnv env_;
};

}  // namespace caserun::testing
