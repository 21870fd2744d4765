#include "scratch/evidence_folder.h"

#include <optional>

#include "base/case_record.h"
#include "base/path_text.h"
#include "scratch/file_ops.h"
#include "scratch/process_directories.h"

namespace caserun {
namespace {

// A case name is a folder name as it is; anything else becomes "_", so a name can never lead
// out of the evidence folder.
std::string folder_name(const CaseRecord* record) {
    if (record == nullptr || record->case_name.empty())
        return "case";
    std::string name = record->case_name;
    for (char& c : name) {
        const bool plain = c == '_' || c == '-' || (c >= 'a' && c <= 'z') ||
                           (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain)
            c = '_';
    }
    return name;
}

std::optional<std::string> make_case_folder(const std::string& root, const std::string& name) {
    for (int number = 1; number <= 1000; ++number) {
        const std::string candidate =
            join_path(root, number == 1 ? name : name + "-" + std::to_string(number));
        PlatformResult<void> made = create_directory(candidate, DirectoryAccess::owner_only);
        if (made)
            return candidate;
        if (made.error().kind() != ErrorKind::AlreadyExists)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool keep_as_evidence(const std::string& home) {
    const std::optional<std::string> asked = evidence_directory();
    if (!asked)
        return false;
    PlatformResult<std::string> root = absolute_path_of(*asked);
    if (!root || !create_dir_tree(*root))
        return false;
    const CaseRecord* record = current_case_record();
    const std::optional<std::string> folder = make_case_folder(*root, folder_name(record));
    if (!folder)
        return false;
    EvidencePlace place;
    place.old_home = home;
    place.folder = *folder;
    place.new_home = join_path(*folder, "home");
    if (PlatformResult<std::string> current = current_directory())
        place.working_directory = std::move(*current);
    const bool moved = move_tree(home, place.new_home);
    if (record != nullptr && record->last_run) {
        for (const EvidenceFile& file : record->last_run(place))
            (void)write_new_file(join_path(*folder, file.name), file.bytes, file.executable);
    }
    return moved;
}

}  // namespace caserun
