#include "scratch/scratch_dir.h"

#include <optional>
#include <utility>

#include "base/debug_text.h"
#include "base/environment.h"
#include "scratch/evidence_folder.h"
#include "scratch/file_ops.h"
#include "scratch/process_directories.h"
#include "scratch/scratch_name.h"

namespace caserun {

namespace {

constexpr std::uint32_t max_attempts = 65536;

}  // namespace

// When every attempt collided, the error is built from a kind and a message of its own and
// only then wrapped with the base directory, so its debug text nests one `Custom` record in
// another:
//   Custom { kind: AlreadyExists, error: PathError { path: "<base>",
//            err: Custom { kind: AlreadyExists, error: "too many temporary files exist" } } }
// and its display text is `too many temporary files exist at path "<base>"`.
PathError PathError::too_many_attempts(std::string base) {
    return PathError(
        PlatformError::fixed(ErrorKind::AlreadyExists, "too many temporary files exist"),
        std::move(base), true);
}

std::string PathError::debug_text() const {
    std::string inner;
    if (custom_message_) {
        inner = "Custom { kind: " + std::string(kind_name(error_.kind())) +
                ", error: " + debug_string(error_.message()) + " }";
    } else {
        inner = error_.debug_text();
    }
    if (!path_)
        return inner;
    return "Custom { kind: " + std::string(kind_name(error_.kind())) +
           ", error: PathError { path: " + debug_string(*path_) + ", err: " + inner + " } }";
}

std::string PathError::display_text() const {
    if (!path_)
        return error_.display_text();
    return error_.display_text() + " at path " + debug_string(*path_);
}

ScratchDir::ScratchDir(ScratchDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

ScratchDir& ScratchDir::operator=(ScratchDir&& other) noexcept {
    if (this != &other) {
        if (!path_.empty())
            remove_tree(path_);
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

ScratchDir::~ScratchDir() {
    if (path_.empty())
        return;
    // Keeping is a courtesy: when it runs out of memory the home is removed as always.
    try {
        if (std::uncaught_exceptions() > exceptions_at_start_ && keep_as_evidence(path_))
            return;
    } catch (...) {
    }
    remove_tree(path_);
}

// Bazel gives each test a folder of its own and removes it afterwards; homes made there stay
// inside the test's sandbox.
PlatformResult<std::string> scratch_base_dir() {
    std::optional<std::string> engine = get_env_raw("TEST_TMPDIR");
    if (engine && !engine->empty())
        return absolute_path_of(std::move(*engine));
    return system_temp_dir();
}

Result<ScratchDir, PathError> make_scratch_dir() {
    PlatformResult<std::string> base = scratch_base_dir();
    if (!base)
        return err(PathError(std::move(base).error(), std::nullopt));
    ScratchNameSource names = scratch_names_for_call();
    for (std::uint32_t attempt = 0; attempt < max_attempts; ++attempt) {
        // One more component; a base ending in a separator (as on Windows) takes it directly.
        std::string path = join_path(*base, names(attempt));
        PlatformResult<void> created = create_directory(path, DirectoryAccess::owner_only);
        if (created)
            return ScratchDir(std::move(path));
        if (created.error().kind() != ErrorKind::AlreadyExists) {
            return err(PathError(std::move(created).error(), std::move(path)));
        }
    }
    return err(PathError::too_many_attempts(std::move(*base)));
}

}  // namespace caserun
