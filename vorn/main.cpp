// The `vorn` executable: the command line of the process through `run_vorn`.

#include "vorn/command_dispatch.h"
#include "vorn/system.h"
#include "vorn/tool_context.h"

int main(int argc, char** argv) {
    const vorn::ToolOutcome outcome =
        vorn::run_vorn(vorn::command_arguments(argc, argv), vorn::system_context());
    vorn::write_standard_output(outcome.standard_output);
    vorn::write_standard_error(outcome.standard_error);
    return outcome.exit_code;
}
