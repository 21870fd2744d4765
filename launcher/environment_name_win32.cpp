#include "base/case_abort.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "launcher/launch_description.h"

namespace caserun {

namespace {

// Windows itself orders and matches variable names this way: the UTF-16 units compared
// ordinally after upper-casing each one.
int compare_names(std::string_view a, std::string_view b) {
    const std::wstring wide_a = utf8_to_wide(a);
    const std::wstring wide_b = utf8_to_wide(b);
    const int order = CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()),
                                           wide_b.data(), static_cast<int>(wide_b.size()), TRUE);
    if (order == 0) {
        fail("comparing environment keys failed: " + PlatformError::last_os_error().display_text());
    }
    return order;
}

}  // namespace

bool environment_name_less(std::string_view a, std::string_view b) {
    return compare_names(a, b) == CSTR_LESS_THAN;
}

bool environment_name_equal(std::string_view a, std::string_view b) {
    return compare_names(a, b) == CSTR_EQUAL;
}

}  // namespace caserun
