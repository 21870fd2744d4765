// Report files: the files not yet committed are known, so that an interrupt can take them away
// before the process ends.

#include "runner/report/report_file.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "base/environment.h"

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

PlatformResult<std::unique_ptr<ReportFile>> ReportFile::create(const std::string& target) {
    std::string temporary = target + "." + std::to_string(own_process_id()) + ".tmp";
    // Made and registered under the lock that the interrupt's clean-up takes: an interrupt
    // that comes while the file is being made waits until the file is known, then removes it.
    const std::lock_guard<std::mutex> guard(files_lock());
    // Room first: once the file exists, its registration cannot fail.
    open_files().reserve(open_files().size() + 1);
    // Exclusive creation never writes through a link planted under the name; what a killed
    // run of the same process id left there is removed first.
    PlatformResult<OutputFile> file = OutputFile::create_exclusive(temporary);
    if (!file && file.error().kind() == ErrorKind::AlreadyExists) {
        if (PlatformResult<void> removed = remove_file(temporary); !removed)
            return err(std::move(removed).error());
        file = OutputFile::create_exclusive(temporary);
    }
    if (!file)
        return err(std::move(file).error());
    std::unique_ptr<ReportFile> made(
        new ReportFile(std::move(file).value(), target, std::move(temporary)));
    open_files().push_back(made.get());
    return made;
}

ReportFile::ReportFile(OutputFile file, std::string target, std::string temporary)
    : file_(std::move(file)), target_(std::move(target)), temporary_(std::move(temporary)) {}

ReportFile::~ReportFile() {
    const std::lock_guard<std::mutex> guard(files_lock());
    std::erase(open_files(), this);
    if (!committed_)
        discard();
}

PlatformResult<void> ReportFile::write(std::string_view bytes) {
    const std::lock_guard<std::mutex> guard(files_lock());
    return file_.write(bytes);
}

PlatformResult<void> ReportFile::commit() {
    const std::lock_guard<std::mutex> guard(files_lock());
    if (PlatformResult<void> closed = file_.close(); !closed)
        return closed;
    PlatformResult<void> renamed = rename_onto(temporary_, target_);
    if (renamed)
        committed_ = true;
    return renamed;
}

void ReportFile::discard_all_unfinished() {
    // Never unlocked: the process ends by the interrupt right after this.
    files_lock().lock();
    for (ReportFile* file : open_files()) {
        if (!file->committed_)
            file->discard();
    }
    open_files().clear();
}

void ReportFile::discard() {
    (void)file_.close();
    (void)remove_file(temporary_);
}

}  // namespace caserun
