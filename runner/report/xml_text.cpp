#include "runner/report/xml_text.h"

#include "base/utf8.h"

namespace caserun {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool allowed_in_xml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool starts_with_at(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

}  // namespace

std::string xml_safe_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Step step = decode_utf8_step(bytes, at);
        if (step.code_point && allowed_in_xml(*step.code_point)) {
            out.append(bytes.substr(at, step.length));
        } else {
            append_utf8(out, replacement_character);
        }
        at += step.length;
    }
    return out;
}

std::string xml_cdata_form(std::string_view bytes) {
    static constexpr std::string_view section_start = "<![CDATA[";
    static constexpr std::string_view section_end = "]]>";
    const std::string text = xml_safe_text(bytes);
    std::string out(section_start);
    // Set while the open section was started right after a reference and is still empty, so
    // that a following reference can take its place instead of closing an empty section.
    bool empty_after_reference = false;
    for (std::size_t at = 0; at < text.size();) {
        if (starts_with_at(text, at, "]]>")) {
            out += "]]]]><![CDATA[>";
            at += 3;
        } else if (starts_with_at(text, at, "<?")) {
            // A section needs no such split; it keeps "<?" out of the document after the
            // declaration, for readers that scan for processing instructions.
            out += "<]]><![CDATA[?";
            at += 2;
        } else if (text[at] == '\n' || text[at] == '\r') {
            // Line ends go outside the sections as references: the document stays one line,
            // and a carriage return survives the parser's line-end normalisation.
            if (empty_after_reference) {
                out.resize(out.size() - section_start.size());
            } else {
                out += section_end;
            }
            out += text[at] == '\n' ? "&#xA;" : "&#xD;";
            out += section_start;
            ++at;
            empty_after_reference = true;
            continue;
        } else {
            out += text[at];
            ++at;
        }
        empty_after_reference = false;
    }
    out += section_end;
    return out;
}

namespace {

// The references both escapings share; an attribute value also escapes the quote and the
// blanks that attribute normalisation would otherwise turn into spaces.
std::string escape_markup(std::string_view text, bool in_attribute) {
    std::string out;
    for (const char c : xml_safe_text(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#xD;";
                break;
            case '"':
                out += in_attribute ? "&quot;" : "\"";
                break;
            case '\t':
                out += in_attribute ? "&#x9;" : "\t";
                break;
            case '\n':
                out += in_attribute ? "&#xA;" : "\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string xml_attribute_value(std::string_view text) {
    return escape_markup(text, true);
}

std::string xml_element_text(std::string_view bytes) {
    return escape_markup(bytes, false);
}

}  // namespace caserun
