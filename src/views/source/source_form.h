#pragma once
// The job form of the source view and its rules: the job it makes, the
// values it takes from a job being edited, and which job the preview shows.

#include "records/records.h"
#include "state/changes.h"

#include <optional>
#include <string>
#include <vector>

namespace qelvo::views::source {

struct SourceForm {
    std::string name{};
    std::string discType = "BD";
    std::string tool = "makemkv";
    std::string source{};
    std::string output{};
    std::string titleId = "0";
    std::string audioTracks{};
    std::string subtitleTracks{};
};

// Whether the tool takes a title number ("makemkv", "eac3to") and track
// parameters ("eac3to").
bool takesTitle(const std::string& tool);
bool takesTracks(const std::string& tool);

// The job the form describes: the name trimmed, the title number and track
// parameters only for the tools that take them, chapters for "makemkv".
state::SourceJob jobFromForm(const SourceForm& form);

// The same as changes to a stored job: a field the form does not give
// becomes absent in the job.
state::SourceJobChanges changesFromForm(const SourceForm& form);

// The form filled from a job, for editing: title number "0" and empty track
// parameters where the job has none.
SourceForm formFromJob(const state::SourceJob& job);

// "取消编辑": the name, paths, title number and track parameters start
// afresh; the disc type and the tool stay.
void clearForNext(SourceForm& form);

// The job the preview shows: the chosen one while it is shown, else the
// last shown job, else none.
const state::SourceJob* previewTarget(const std::vector<const state::SourceJob*>& shown,
                                      const std::optional<std::string>& chosenId);

}  // namespace qelvo::views::source
