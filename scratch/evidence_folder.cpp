/*
 * Keeps a failed case's home by claiming a fresh folder under the evidence directory, describing
 * the last tool run there and then moving the home in. The steps run in that order because each
 * needs the path made by the one before. Until the folder exists, a failure gives the home back to
 * the caller by returning false; after that, a file that cannot be written only causes a warning,
 * and just a failed move still returns false. One warning object is shared by all steps, so the
 * earliest failure is the one told.
 */
#include "scratch/evidence_folder.h"

#include <optional>
#include <utility>
#include <vector>

#include "base/case_record.h"
#include "base/path_text.h"
#include "base/write_all.h"
#include "scratch/evidence_files.h"
#include "scratch/file_ops.h"
#include "scratch/home_tree.h"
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
        // Works byte by byte, so "a/../b" becomes "a____b" and a UTF-8 letter beyond ASCII becomes
        // one "_" per byte. Different names may therefore meet in one folder name; the numbering
        // in `make_case_folder` keeps them apart.
        const bool plain = c == '_' || c == '-' || (c >= 'a' && c <= 'z') ||
                           (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain)
            c = '_';
    }
    return name;
}

PlatformResult<std::string> make_case_folder(const std::string& root, const std::string& name) {
    // Creating the folder is itself the test for a free name, so two cases that end together
    // cannot both take it. For "parse" the tries are "parse", "parse-2" and so on up to
    // "parse-1000".
    for (int number = 1; number <= 1000; ++number) {
        const std::string candidate =
            join_path(root, number == 1 ? name : name + "-" + std::to_string(number));
        PlatformResult<void> made = create_directory(candidate, DirectoryAccess::owner_only);
        if (made)
            return candidate;
        // Only a taken name is worth another number; other errors, such as a refused permission,
        // are returned at once.
        if (made.error().kind() != ErrorKind::AlreadyExists)
            return err(std::move(made).error());
    }
    return err(PlatformError::fixed(ErrorKind::AlreadyExists, "a thousand such folders exist"));
}

// Tells standard error, once for the case, the first thing of its evidence that could not be
// written; the report on standard output stays as it is.
class EvidenceWarning {
  public:
    explicit EvidenceWarning(std::string case_name) : case_name_(std::move(case_name)) {}

    /// `what` went wrong with `path`, as "cannot be written: <error>".
    void note(const std::string& path, const std::string& what) {
        if (said_)
            return;
        said_ = true;
        (void)write_std_stream(StdStream::error, "warning: the evidence of failed case '" +
                                                     case_name_ + "' is not whole: " + path + ": " +
                                                     what + "\n");
    }

  private:
    std::string case_name_;
    bool said_ = false;
};

// Entry paths are relative to the home, so the "home/" prefix makes them relative to the folder
// that holds the list.
std::string not_kept_text(const std::vector<NotKept>& not_kept) {
    std::string text;
    for (const NotKept& entry : not_kept)
        text += "home/" + entry.path + ": " + entry.reason + "\n";
    return text;
}

}  // namespace

bool keep_as_evidence(const std::string& home) {
    const std::optional<std::string> asked = evidence_directory();
    if (!asked)
        return false;
    const CaseRecord* record = current_case_record();
    EvidenceWarning warning(record != nullptr ? record->case_name : std::string());
    PlatformResult<std::string> root = absolute_path_of(*asked);
    if (!root) {
        warning.note(*asked, "cannot be made absolute: " + root.error().display_text());
        return false;
    }
    if (PlatformResult<void> made = create_dir_tree(*root); !made) {
        warning.note(*root, "cannot be made: " + made.error().display_text());
        return false;
    }
    PlatformResult<std::string> folder = make_case_folder(*root, folder_name(record));
    if (!folder) {
        warning.note(join_path(*root, folder_name(record)),
                     "cannot be made: " + folder.error().display_text());
        return false;
    }
    EvidencePlace place;
    place.old_home = home;
    place.folder = *folder;
    place.new_home = join_path(*folder, "home");
    if (PlatformResult<std::string> current = current_directory())
        place.working_directory = std::move(*current);
    // The small files first: on a file system that the home fills, the run is still told.
    if (record != nullptr && record->last_run && !record->last_run->program.empty()) {
        // The texts can already use the home's new path, although nothing lies there until the
        // move below.
        for (const EvidenceFile& file : tool_run_evidence(*record->last_run, place)) {
            const std::string path = join_path(*folder, file.name());
            if (PlatformResult<void> written =
                    write_new_file(path, file.bytes(), file.executable());
                !written) {
                warning.note(path, "cannot be written: " + written.error().display_text());
            }
        }
    }
    // When nothing arrives, the case folder and the files written above stay, and the caller still
    // has the home to remove.
    const MovedTree moved = move_tree(home, place.new_home);
    if (!moved.arrived) {
        warning.note(place.new_home, "cannot be made; the home is removed");
        return false;
    }
    // Entries without `unwritten` raise no warning and appear only in "not_kept.txt".
    for (const NotKept& entry : moved.not_kept) {
        if (entry.unwritten)
            warning.note(join_path(place.new_home, entry.path), entry.reason);
    }
    if (!moved.not_kept.empty()) {
        const std::string path = join_path(*folder, "not_kept.txt");
        if (PlatformResult<void> written =
                write_new_file(path, not_kept_text(moved.not_kept), false);
            !written) {
            warning.note(path, "cannot be written: " + written.error().display_text());
        }
    }
    (void)write_std_stream(StdStream::error, "note: the home of failed case '" +
                                                 (record != nullptr ? record->case_name : "") +
                                                 "' is kept in " + place.new_home + "\n");
    return true;
}

}  // namespace caserun
