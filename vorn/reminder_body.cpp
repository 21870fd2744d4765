/*
 * Turns raw input into a reminder fit to store, or into a sentence saying why not, and separately
 * spots a body that begins with an MSYS installation path. Neither public function calls the
 * other, so a caller that wants both checks runs both. The path search tries the fixed folders
 * before it scans for `usr/bin/`, and either way it cuts the body just before a slash.
 */
#include "vorn/reminder_body.h"

#include <optional>

#include "vorn/unicode_text.h"

namespace vorn {

namespace {

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds `text` only, so `prefix` has to be in lower case already.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower_ascii(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool is_drive_letter(char c) {
    return lower_ascii(c) >= 'a' && lower_ascii(c) <= 'z';
}

// The shell is installed at `body[0, root_end)`; what follows is the argument it rewrote.
MsysMangling split_at(std::string_view body, std::size_t root_end) {
    return MsysMangling{std::string(body.substr(0, root_end)), std::string(body.substr(root_end))};
}

}  // namespace

Result<std::string> accept_reminder_body(std::string raw) {
    // The size is tested before trimming, so line ends count: 65536 letters and one `\n` are
    // refused.
    if (raw.size() > largest_reminder_body) {
        return Failure{"the reminder body is larger than " + std::to_string(largest_reminder_body) +
                       " bytes"};
    }
    if (const std::optional<std::size_t> bad = first_invalid_utf8(raw)) {
        return Failure{"the reminder body is not valid UTF-8 (byte " + std::to_string(*bad) +
                       " of " + std::to_string(raw.size()) + ")"};
    }
    // A `\r` goes only together with the `\n` after it: "a\r\n\n" becomes "a", while "a\r" stays
    // as it is.
    while (!raw.empty() && raw.back() == '\n') {
        raw.pop_back();
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
    }
    if (raw.empty()) {
        return Failure{"the reminder body is empty"};
    }
    return raw;
}

std::optional<MsysMangling> find_msys_mangling(std::string_view body) {
    if (body.size() < 3 || !is_drive_letter(body[0]) || body.substr(1, 2) != ":/") {
        return std::nullopt;
    }
    const std::string_view path = body.substr(3);
    // Installation folders named by the installers' defaults; written in lower case because
    // the comparison folds the body.
    static constexpr std::string_view default_folders[] = {
        "program files/git/", "program files (x86)/git/", "msys64/", "msys32/", "msys2/"};
    for (const std::string_view folder : default_folders) {
        if (starts_with_folded(path, folder)) {
            // The cut falls on the folder's closing slash: for "C:/msys64/foo", 3 + 7 - 1 = 9
            // leaves "C:/msys64" and "/foo".
            return split_at(body, 3 + folder.size() - 1);
        }
    }
    // Anywhere else, the shell's own `/usr/bin` gives the installation away.
    for (std::size_t at = 0; at < path.size(); ++at) {
        const bool segment_start = at == 0 || path[at - 1] == '/';
        if (segment_start && starts_with_folded(path.substr(at), "usr/bin/")) {
            // The slash before `usr` goes to the argument: "D:/tools/usr/bin/x" matches at 6 and
            // is cut at 8, into "D:/tools" and "/usr/bin/x".
            return split_at(body, at == 0 ? 2 : 3 + at - 1);
        }
    }
    return std::nullopt;
}

}  // namespace vorn
