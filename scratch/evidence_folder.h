#pragma once
// A failed case's home kept for the developer instead of removed: moved into the evidence
// folder an engine or the user names, beside the files that describe its last tool run.

#include <string>

namespace caserun {

/// When an evidence folder is asked for (`evidence_directory()`), makes
/// "<evidence>/<case name>" (a suffix "-2", "-3", ... when that folder exists), writes the
/// files of the case's last tool run there, then moves `home` to "home" beside them (with
/// "not_kept.txt" listing what the move could not carry) and returns true: the home is gone
/// from where it was. Standard error gets where the home now lies, and one warning when any of
/// it could not be written. False when nothing is asked for or no folder could be made; the
/// caller then removes the home as usual.
bool keep_as_evidence(const std::string& home);

}  // namespace caserun
