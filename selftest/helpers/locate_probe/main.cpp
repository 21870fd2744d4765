// Calls `locate_tool(argv[1])` and writes what came of it to the file PROBE_OUTPUT names, in
// the record format of the tool double (hex texts, one fact per line):
//   program <hex> / arg <hex>   the description found
//   lookup_error <hex>          the ToolLookupError's debug text
//   abort <line> <hex>          the abort's source line and message

#include <cstdlib>
#include <fstream>

#include "base/case_abort.h"
#include "launcher/launcher.h"
#include "selftest/helpers/tool_double/record_format.h"

int main(int argc, char** argv) {
    const char* output = std::getenv("PROBE_OUTPUT");
    if (argc < 2 || output == nullptr)
        return 2;
    using tool_double::to_hex;
    std::string lines;
    try {
        const auto located = caserun::locate_tool(argv[1]);
        if (located) {
            lines += "program " + to_hex(located.value().program) + "\n";
            for (const std::string& argument : located.value().arguments)
                lines += "arg " + to_hex(argument) + "\n";
        } else {
            lines += "lookup_error " + to_hex(located.error().debug_text()) + "\n";
        }
    } catch (const caserun::CaseAbort& abort) {
        lines += "abort " + std::to_string(abort.where.line()) + " " +
                 to_hex(abort.message.text()) + "\n";
    }
    std::ofstream(output, std::ios::binary) << lines;
    return 0;
}
