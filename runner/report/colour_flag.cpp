#include "runner/report/colour_flag.h"

namespace caserun {

bool colour_flag(const RunConfig& config, bool stdout_terminal) {
    switch (config.color) {
        case ColorChoice::always:
            return true;
        case ColorChoice::never:
            return false;
        // Uncaptured case output would land between coloured fragments, so auto stays plain.
        case ColorChoice::auto_:
            return !config.no_capture && stdout_terminal;
    }
    return false;
}

}  // namespace caserun
