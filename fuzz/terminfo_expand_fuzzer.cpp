// Expansion of parameterised capability strings: malformed strings are errors, never a crash,
// and no expansion grows past `terminfo_expansion_limit`.
//
// Input: byte 0 is the parameter count (modulo 11, so that ten parameters are tried too), bytes
// 1 and 2 say which parameters are texts (bit i of the little-endian pair). Then each
// parameter: four little-endian bytes for a number, a length byte and the bytes for a text.
// The rest is the capability string, expanded twice with the same static variables.

#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "runner/terminal/terminfo_expand.h"

namespace {

using namespace caserun;
using caserun::fuzz::check_invariant;

class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    std::int32_t number() {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= std::uint32_t{byte()} << shift;
        return static_cast<std::int32_t>(value);
    }

    std::string text(std::size_t length) {
        length = std::min(length, size_ - at_);
        std::string taken(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return taken;
    }

    std::string rest() { return text(size_ - at_); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader input(data, size);
    const std::size_t count = input.byte() % 11;
    const unsigned text_mask = input.byte() | (unsigned{input.byte()} << 8);
    std::vector<TerminfoValue> parameters;
    for (std::size_t i = 0; i < count; ++i) {
        if ((text_mask >> i) & 1) {
            parameters.emplace_back(input.text(input.byte()));
        } else {
            parameters.emplace_back(input.number());
        }
    }
    const std::string capability = input.rest();

    TerminfoStaticVariables statics;
    for (int round = 0; round < 2; ++round) {
        PlatformResult<std::string> expanded = expand_terminfo(capability, parameters, statics);
        if (count > 9) {
            check_invariant(!expanded.ok(), "more than nine parameters accepted");
            return 0;
        }
        if (!expanded) {
            check_invariant(expanded.error().kind() == ErrorKind::InvalidData,
                            "an expansion error that is not InvalidData");
            continue;
        }
        check_invariant(expanded->size() <= terminfo_expansion_limit,
                        "an expansion longer than the limit");
        if (capability.find('%') == std::string::npos) {
            check_invariant(*expanded == capability, "a string without % changed by expansion");
        }
    }
    return 0;
}
