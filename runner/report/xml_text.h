#pragma once
// The pieces of XML text the JUnit document is made of: captured output as CDATA sections and
// escaped attribute values.

#include <string>
#include <string_view>

namespace caserun {

/// `bytes` as UTF-8 text that XML 1.0 accepts: each ill-formed sequence, and each character XML
/// forbids (control characters other than tab, line feed and carriage return; U+FFFE, U+FFFF),
/// becomes U+FFFD.
std::string xml_safe_text(std::string_view bytes);

/// The CDATA form of captured output, one line however many lines the output has: the text of
/// `xml_safe_text`, enclosed in "<![CDATA[" and "]]>", with each "]]>" written as
/// "]]]]><![CDATA[>", each "<?" as "<]]><![CDATA[?", and each line feed and carriage return
/// as the reference "&#xA;" or "&#xD;" between sections. An empty section between two such
/// references is left out; the first and the last section always stay, so "a]]>b\n" gives
/// "<![CDATA[a]]]]><![CDATA[>b]]>&#xA;<![CDATA[]]>".
std::string xml_cdata_form(std::string_view bytes);

/// The text of `xml_safe_text`, ready to go between the double quotes of an attribute: `&`,
/// `<`, `>` and `"` become entity references, and tab, line feed and carriage return become
/// "&#x9;", "&#xA;" and "&#xD;" so that attribute normalisation does not turn them into
/// blanks. Every other byte is kept.
std::string xml_attribute_value(std::string_view text);

/// The text of `xml_safe_text` as element content with its line breaks kept: `&`, `<` and `>`
/// become entity references and a carriage return becomes "&#xD;", so that it survives the
/// parser's line-end normalisation; line feeds and tabs stay as they are.
std::string xml_element_text(std::string_view bytes);

}  // namespace caserun
