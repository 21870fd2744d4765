/*
 * Builds the tests' paths from macros that the build defines, so a path names where this build put
 * things, whatever the working directory; the programs' names get the platform's executable suffix
 * here.
 */
#include "selftest/support/test_paths.h"

#include "scratch/file_ops.h"

namespace caserun::testing {

std::string build_dir() {
    return CASERUN_TEST_BUILD_DIR;
}
std::string source_dir() {
    return CASERUN_TEST_SOURCE_DIR;
}

std::string join(std::string_view base, std::string_view name) {
    return join_path(base, name);
}

std::string helper_program(std::string_view name) {
    return join(CASERUN_TEST_HELPERS_DIR, std::string(name) + CASERUN_TEST_EXE_SUFFIX);
}

std::string suite_program() {
    return join(join(build_dir(), "suites"),
                std::string("new_alarm_intake") + CASERUN_TEST_EXE_SUFFIX);
}

std::string vorn_program() {
    return join(build_dir(), std::string("vorn") + CASERUN_TEST_EXE_SUFFIX);
}

}  // namespace caserun::testing
