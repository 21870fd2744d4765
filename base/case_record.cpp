#include "base/case_record.h"

#include <algorithm>
#include <utility>

#include "base/environment.h"

namespace caserun {
namespace {

// A plain pointer: a thread-local object with a destructor is unsafe on the Windows toolchain
// (see runner/thread_slot.h). The runner ends every record it begins.
thread_local CaseRecord* current_record = nullptr;

}  // namespace

void begin_case_record(std::string case_name) {
    delete current_record;
    current_record = new CaseRecord{std::move(case_name), {}, std::nullopt};
}

std::unique_ptr<CaseRecord> end_case_record() {
    return std::unique_ptr<CaseRecord>(std::exchange(current_record, nullptr));
}

CaseRecord* current_case_record() {
    return current_record;
}

void note_tool_found(const std::string& path) {
    if (current_record == nullptr)
        return;
    std::vector<std::string>& tools = current_record->tools;
    if (std::find(tools.begin(), tools.end(), path) == tools.end())
        tools.push_back(path);
}

std::optional<std::string> evidence_directory() {
    for (const char* name : {"CASERUN_EVIDENCE_DIR", "TEST_UNDECLARED_OUTPUTS_DIR"}) {
        std::optional<std::string> value = get_env_raw(name);
        if (value && !value->empty())
            return value;
    }
    return std::nullopt;
}

}  // namespace caserun
