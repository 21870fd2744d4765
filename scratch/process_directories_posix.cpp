/*
 * Resolves the working and temporary directories through POSIX calls; a relative path, TMPDIR's
 * included, is joined to the working directory, and a failure to read that directory becomes the
 * caller's error.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/path_text.h"
#include "scratch/process_directories.h"

namespace caserun {

PlatformResult<std::string> current_directory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        // ERANGE means the path and its terminator did not fit, so the buffer doubles, 256 to 512
        // to 1024; any other error ends the loop.
        if (errno != ERANGE)
            return err(PlatformError::last_os_error());
        buffer.resize(buffer.size() * 2);
    }
}

PlatformResult<std::string> system_temp_dir() {
    const char* configured = std::getenv("TMPDIR");
    return absolute_path_of(configured != nullptr && *configured != '\0' ? configured : "/tmp");
}

PlatformResult<std::string> absolute_path_of(std::string path) {
    if (is_absolute_path(path))
        return path;
    PlatformResult<std::string> current = current_directory();
    if (!current)
        return current;
    return join_path(*current, path);
}

}  // namespace caserun
