// The reader of compiled terminal-capability files: a malformed or hostile file gives nothing
// or a description, never a read past its end, and the strings it holds expand without crashing.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "runner/terminal/terminfo_expand.h"
#include "runner/terminal/terminfo_file.h"
#include "runner/terminal/terminfo_names.h"

namespace {

using namespace caserun;
using caserun::fuzz::check_invariant;

// The reader hands back copies; a view of exactly the input's bytes, in a buffer of its own,
// lets AddressSanitizer see any read past the end.
std::optional<TerminfoDescription> parse_exact(std::string_view bytes) {
    std::vector<char> copy(bytes.begin(), bytes.end());
    return parse_terminfo(std::string_view(copy.data(), copy.size()));
}

bool is_standard(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = caserun::fuzz::input_text(data, size);
    const std::optional<TerminfoDescription> description = parse_exact(bytes);
    if (!description)
        return 0;

    check_invariant(!description->names.empty(), "a description without a name");
    for (const auto& [name, value] : description->numbers) {
        check_invariant(value >= 0, "a negative number capability kept");
    }
    // A string is a NUL-terminated piece of the file, so it is shorter than the file; and since
    // every value and every extended name of a real file has bytes of its own, all of them
    // together are too. A file whose offsets all point at one long string must not make the
    // reader hold that string thousands of times over. The standard names are the reader's own.
    std::size_t held = 0;
    for (const auto& [name, value] : description->strings) {
        check_invariant(value.find('\0') == std::string::npos, "a NUL inside a string");
        check_invariant(value.size() < size, "a string longer than the file");
        held += value.size() + (is_standard(standard_string_names(), name) ? 0 : name.size());
    }
    for (const std::string& name : description->booleans) {
        held += is_standard(standard_boolean_names(), name) ? 0 : name.size();
    }
    for (const auto& [name, value] : description->numbers) {
        held += is_standard(standard_number_names(), name) ? 0 : name.size();
    }
    check_invariant(held <= size, "the strings held add up to more than the file's size");

    // Capability strings come from the file: what the colour path does with them must hold up.
    const TerminfoValue parameters[] = {std::int32_t{1}, std::int32_t{-7}, std::string("x")};
    TerminfoStaticVariables statics;
    for (const auto& [name, value] : description->strings) {
        PlatformResult<std::string> expanded = expand_terminfo(value, parameters, statics);
        if (expanded) {
            check_invariant(expanded->size() <= terminfo_expansion_limit,
                            "an expansion longer than the limit");
        }
    }
    return 0;
}
