#pragma once
// UTF-8 decoding that never fails: each ill-formed part becomes U+FFFD.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace caserun {

/// `bytes` as valid UTF-8, each maximal ill-formed subpart replaced by U+FFFD (EF BF BD).
std::string decode_utf8_lossy(std::string_view bytes);

/// The size of `decode_utf8_lossy(bytes)`, found without building it.
std::size_t decoded_utf8_lossy_size(std::string_view bytes);

/// Hands `decode_utf8_lossy(bytes)` to `sink` piece by piece, in order, without building it
/// whole: long valid stretches as they stand in `bytes`, the rest through a buffer of bounded
/// size. Stops at the first piece `sink` refuses (returns false); true when every piece went.
bool decode_utf8_lossy_to(std::string_view bytes,
                          const std::function<bool(std::string_view)>& sink);

/// Whether `bytes` is entirely valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

/// One step of decoding at `bytes[at]`: the code point and its length, or, for an ill-formed
/// part, no code point and the length of the maximal subpart (at least 1).
struct Utf8Step {
    std::optional<char32_t> code_point;
    std::size_t length;
};
Utf8Step decode_utf8_step(std::string_view bytes, std::size_t at);

/// Appends the UTF-8 form of `code_point` (surrogates included, as WTF-8 does).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace caserun
