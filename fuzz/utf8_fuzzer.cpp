// The lossy UTF-8 decoder against the reference reading: the same bytes, one U+FFFD for each
// maximal ill-formed subpart, valid input unchanged.

#include <string>

#include "base/utf8.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/reference_utf8.h"

using caserun::fuzz::check_invariant;

// Walks the input piece by piece as the reference cuts it, holding the product's single-step
// decoder to each piece and building the text the whole-string functions must then match. Empty
// input has no pieces, so it must decode to nothing and count as valid.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = caserun::fuzz::input_text(data, size);
    const std::string decoded = caserun::decode_utf8_lossy(input);

    std::string expected;
    std::size_t at = 0;
    for (const caserun::fuzz::ReferencePiece& piece : caserun::fuzz::reference_pieces(input)) {
        // Both readings start at the same offset, and a differing length aborts here, so `at` is a
        // piece boundary for both on every round.
        const caserun::Utf8Step step = caserun::decode_utf8_step(input, at);
        check_invariant(step.length == piece.length && step.code_point == piece.code_point,
                        "decode_utf8_step disagrees with the reference");
        if (piece.code_point) {
            expected.append(input.substr(at, piece.length));
            std::string encoded;
            caserun::append_utf8(encoded, *piece.code_point);
            check_invariant(encoded == input.substr(at, piece.length),
                            "append_utf8 does not give the decoded bytes back");
        } else {
            // One replacement per piece, not per byte: E2 82 41 is a cut-off piece of two bytes,
            // then `A`, so EF BF BD 41 is expected.
            expected.append(caserun::fuzz::replacement_bytes);
        }
        at += piece.length;
    }
    check_invariant(decoded == expected, "decode_utf8_lossy differs from the reference");
    check_invariant(caserun::decoded_utf8_lossy_size(input) == expected.size(),
                    "decoded_utf8_lossy_size differs from the decoded size");
    // Holds for ill-formed input too, since each bad piece has become a well-formed U+FFFD.
    check_invariant(caserun::fuzz::reference_is_valid(decoded), "decoded text is not valid UTF-8");
    const bool valid = caserun::fuzz::reference_is_valid(input);
    check_invariant(caserun::is_valid_utf8(input) == valid, "is_valid_utf8 disagrees");
    if (valid)
        check_invariant(decoded == input, "valid input changed by decoding");
    return 0;
}
