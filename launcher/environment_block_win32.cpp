#include "launcher/environment_block_win32.h"

#include "base/utf16.h"
#include "launcher/launch_errors.h"

namespace caserun {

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
