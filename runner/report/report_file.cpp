// What report files share on every platform: the files not yet committed are known, so that an
// interrupt can take them away before the process ends.

#include <algorithm>
#include <mutex>
#include <vector>

#include "runner/report/report_file.h"

namespace caserun {
namespace {

// Held while a file is written, committed or destroyed, and for good once the process ends
// by an interrupt.
std::mutex& files_lock() {
    static std::mutex lock;
    return lock;
}

std::vector<ReportFile*>& open_files() {
    static std::vector<ReportFile*> files;
    return files;
}

}  // namespace

ReportFile::ReportFile(std::intptr_t native, std::string target, std::string temporary)
    : native_(native), target_(std::move(target)), temporary_(std::move(temporary)) {
    const std::lock_guard<std::mutex> guard(files_lock());
    open_files().push_back(this);
}

ReportFile::~ReportFile() {
    const std::lock_guard<std::mutex> guard(files_lock());
    std::erase(open_files(), this);
    close();
    if (!committed_)
        remove_temporary();
}

PlatformResult<void> ReportFile::write(std::string_view bytes) {
    const std::lock_guard<std::mutex> guard(files_lock());
    return write_native(bytes);
}

PlatformResult<void> ReportFile::commit() {
    const std::lock_guard<std::mutex> guard(files_lock());
    PlatformResult<void> renamed = close_and_rename();
    if (renamed)
        committed_ = true;
    return renamed;
}

void ReportFile::discard_all_unfinished() {
    // Never unlocked: the process ends by the interrupt right after this.
    files_lock().lock();
    for (ReportFile* file : open_files()) {
        if (!file->committed_) {
            file->close();
            file->remove_temporary();
        }
    }
    open_files().clear();
}

}  // namespace caserun
