#pragma once
// The folders a report file's path leads through, made when they are missing, so that a CI
// job can name a file in a folder that no step has made yet.

#include <string>

namespace caserun {

/// Makes every missing folder above the file `path`, open to its owner only (POSIX mode 0700;
/// Windows: default security). Stops quietly at the first folder that cannot be made (a file
/// in the way, a folder that refuses): opening the file then fails with the error it always
/// gave.
void make_missing_folders(const std::string& path);

}  // namespace caserun
