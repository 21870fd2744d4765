#pragma once
// The few file operations the tool needs, on native paths held as UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>

#include "vorn/result.h"

namespace vorn {

/// The platform's path separator: `\` on Windows, `/` on POSIX.
char path_separator();

/// `name` joined onto `base` with the platform's separator.
std::string join_path(std::string_view base, std::string_view name);

/// Whether `path` names an existing file that is not a directory.
bool is_regular_file(const std::string& path);

/// Up to `limit` bytes from the start of the file `path`.
Result<std::string> read_file(const std::string& path, std::size_t limit);

/// Makes the directory `path` unless it already is one; its parent must exist.
Status ensure_directory(const std::string& path);

/// Appends `bytes` to the file `path` (created if missing) with a single write to a file opened
/// for appending only, so that the bytes of processes appending at once never interleave.
Status append_in_one_write(const std::string& path, std::string_view bytes);

}  // namespace vorn
