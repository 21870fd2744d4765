// What output files share on every platform: moving the handle.

#include "base/output_file.h"

#include <utility>

namespace caserun {

OutputFile::OutputFile(OutputFile&& other) noexcept : native_(std::exchange(other.native_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        (void)close();
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

OutputFile::~OutputFile() {
    (void)close();
}

}  // namespace caserun
