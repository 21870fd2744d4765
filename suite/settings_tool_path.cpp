#include "suite/settings_tool_path.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/executable_path.h"
#include "launcher/tool_lookup.h"

namespace caserun {

namespace {

std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

std::string settings_path_text(const std::string& path) {
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            text += '/';
        } else if (c == '"') {
            text += "\\\"";
        } else if (byte < 0x20) {
            static constexpr char digits[] = "0123456789abcdef";
            text += "\\u00";
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

std::string settings_tool_path(const std::string& build_path) {
    const std::optional<std::string> suite = own_executable_path();
    if (!suite)
        return build_path;
    const std::string beside = fallback_tool_path(*suite, "vorn", platform_path_style());
    // The suite runs from its build tree: the answer is the build's path whatever is there.
    if (beside == build_path)
        return build_path;
    if (path_kind(beside) == PathKind::missing)
        return build_path;
    // The same file under two spellings (a link in the build folder's path) is still the
    // build tree's tool, and keeps the build tree's bytes.
    std::error_code ignored;
    if (std::filesystem::equivalent(utf8_path(beside), utf8_path(build_path), ignored))
        return build_path;
    return beside;
}

}  // namespace caserun
