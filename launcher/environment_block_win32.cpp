#include "launcher/environment_block.h"

#include <algorithm>

#include "base/case_abort.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "launcher/launch_errors.h"

namespace caserun {

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows itself orders and matches variable names this way: the UTF-16 units compared
// ordinally after upper-casing each one. A name in ASCII (nearly every name) is its own
// UTF-16 units, and the system upper-cases ASCII as ASCII, so two such names are compared
// here without the conversions, a thousand of them for each tool's environment.
int compare_names(std::string_view a, std::string_view b) {
    if (is_ascii(a) && is_ascii(b)) {
        const auto [a_end, b_end] = std::mismatch(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char left, char right) { return upper_ascii(left) == upper_ascii(right); });
        if (a_end == a.end())
            return b_end == b.end() ? CSTR_EQUAL : CSTR_LESS_THAN;
        if (b_end == b.end())
            return CSTR_GREATER_THAN;
        return upper_ascii(*a_end) < upper_ascii(*b_end) ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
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

PlatformResult<std::wstring> build_environment_block(const EnvironmentOverrides& variables) {
    std::wstring block;
    for (const auto& [name, value] : variables.entries()) {
        const std::wstring wide_name = utf8_to_wide(name);
        const std::wstring wide_value = utf8_to_wide(value);
        if (wide_name.find(L'\0') != std::wstring::npos ||
            wide_value.find(L'\0') != std::wstring::npos) {
            return err(nul_byte_error());
        }
        block += wide_name;
        block += L'=';
        block += wide_value;
        block += L'\0';
    }
    // An empty block still needs its own terminator after the (absent) last entry's.
    if (block.empty())
        block += L'\0';
    block += L'\0';
    return block;
}

}  // namespace caserun
