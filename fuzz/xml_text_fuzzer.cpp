// The XML pieces of the JUnit document: the safe text keeps exactly the characters XML allows,
// the CDATA form reads back to the safe text with "]]>" only ending its sections, and an
// attribute value holds no raw quote, `<`, `&` or line end and reads back to the safe text.

#include <optional>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/reference_utf8.h"
#include "runner/report/xml_text.h"

namespace {

using caserun::fuzz::check_invariant;

constexpr std::string_view section_start = "<![CDATA[";
constexpr std::string_view section_end = "]]>";

bool allowed_in_xml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string expected_safe_text(std::string_view input) {
    std::string out;
    std::size_t at = 0;
    for (const caserun::fuzz::ReferencePiece& piece : caserun::fuzz::reference_pieces(input)) {
        if (piece.code_point && allowed_in_xml(*piece.code_point)) {
            out.append(input.substr(at, piece.length));
        } else {
            out.append(caserun::fuzz::replacement_bytes);
        }
        at += piece.length;
    }
    return out;
}

// Reads a CDATA form back the way an XML parser does: sections end at the first "]]>", and
// between sections stand only the two line-end references. Nothing when the form is not one
// of sections and references, starting and ending with a section.
std::optional<std::string> read_cdata_form(std::string_view form) {
    std::string text;
    bool first = true;
    std::size_t empty_inner_sections = 0;
    while (true) {
        if (!form.starts_with(section_start))
            return std::nullopt;
        form.remove_prefix(section_start.size());
        const std::size_t end = form.find(section_end);
        if (end == std::string_view::npos)
            return std::nullopt;
        text.append(form.substr(0, end));
        form.remove_prefix(end + section_end.size());
        const bool empty = end == 0;
        if (form.empty())
            break;
        if (empty && !first)
            ++empty_inner_sections;
        first = false;
        // A section is followed by another one (a split "]]>" or "<?") or by references.
        while (form.starts_with("&#xA;") || form.starts_with("&#xD;")) {
            text += form[3] == 'A' ? '\n' : '\r';
            form.remove_prefix(5);
        }
    }
    if (empty_inner_sections != 0)
        return std::nullopt;
    return text;
}

std::optional<std::string> read_attribute_value(std::string_view value) {
    static constexpr std::pair<std::string_view, char> references[] = {
        {"&amp;", '&'},  {"&lt;", '<'},   {"&gt;", '>'},  {"&quot;", '"'},
        {"&#x9;", '\t'}, {"&#xA;", '\n'}, {"&#xD;", '\r'}};
    std::string out;
    while (!value.empty()) {
        if (value.front() != '&') {
            out += value.front();
            value.remove_prefix(1);
            continue;
        }
        bool known = false;
        for (const auto& [reference, character] : references) {
            if (value.starts_with(reference)) {
                out += character;
                value.remove_prefix(reference.size());
                known = true;
                break;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = caserun::fuzz::input_text(data, size);
    const std::string safe = caserun::xml_safe_text(input);
    check_invariant(safe == expected_safe_text(input), "xml_safe_text differs from the reference");

    const std::string form = caserun::xml_cdata_form(input);
    check_invariant(form.find("<?") == std::string::npos, "\"<?\" in a CDATA form");
    check_invariant(form.find_first_of("\r\n") == std::string::npos, "a raw line end in CDATA");
    const std::optional<std::string> read_back = read_cdata_form(form);
    check_invariant(read_back.has_value(), "a CDATA form that is not sections and references");
    check_invariant(*read_back == safe, "a CDATA form does not read back to the safe text");

    const std::string attribute = caserun::xml_attribute_value(input);
    check_invariant(attribute.find_first_of("\"<>\t\r\n") == std::string::npos,
                    "a raw quote, angle bracket or blank-like control in an attribute value");
    const std::optional<std::string> attribute_text = read_attribute_value(attribute);
    check_invariant(attribute_text.has_value(), "an `&` that starts no reference");
    check_invariant(*attribute_text == safe, "an attribute value does not read back");
    return 0;
}
