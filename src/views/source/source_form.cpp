/*
 * Converts between the form's plain strings and a stored job, and picks the job to preview. A new
 * job goes through jobFromForm(); a saved edit goes through changesFromForm(), which builds on it,
 * so a rule added to the first holds for both. formFromJob() is the way back.
 */
#include "source_form.h"

#include "lib/text/trim.h"

namespace qelvo::views::source {

bool takesTitle(const std::string& tool) { return tool == "makemkv" || tool == "eac3to"; }
bool takesTracks(const std::string& tool) { return tool == "eac3to"; }

state::SourceJob jobFromForm(const SourceForm& form) {
    state::SourceJob job;
    job.title = std::string(text::trim(form.name));
    job.discType = form.discType;
    job.tool = form.tool;
    job.sourcePath = form.source;
    job.outDir = form.output;
    if (takesTitle(form.tool)) job.titleId = form.titleId;
    if (takesTracks(form.tool)) {
        job.audioTracks = form.audioTracks;
        job.subtitleTracks = form.subtitleTracks;
    }
    // Follows the tool at each conversion: an edit that moves a job from "makemkv" to "eac3to"
    // turns chapters off.
    job.chapters = form.tool == "makemkv";
    job.note = std::string();
    return job;
}

state::SourceJobChanges changesFromForm(const SourceForm& form) {
    // The form sets every field of a job but its identity, team, creation time and done mark.
    using state::SourceJob;
    return records::changesExcept(jobFromForm(form), &SourceJob::id, &SourceJob::teamId,
                                  &SourceJob::createdAt, &SourceJob::done);
}

SourceForm formFromJob(const state::SourceJob& job) {
    return {.name = job.title,
            .discType = job.discType,
            .tool = job.tool,
            .source = job.sourcePath,
            .output = job.outDir,
            .titleId = job.titleId.value_or("0"),
            .audioTracks = job.audioTracks.value_or(""),
            .subtitleTracks = job.subtitleTracks.value_or("")};
}

// The new value is complete before it is assigned, so the old disc type and tool can be read
// inside it; titleId becomes "0" again.
void clearForNext(SourceForm& form) { form = SourceForm{.discType = form.discType, .tool = form.tool}; }

const state::SourceJob* previewTarget(const std::vector<const state::SourceJob*>& shown,
                                      const std::optional<std::string>& chosenId) {
    // A chosen id with no shown job, as after a deletion, falls through to the last one.
    if (chosenId)
        for (const state::SourceJob* job : shown)
            if (job->id == *chosenId) return job;
    return shown.empty() ? nullptr : shown.back();
}

}  // namespace qelvo::views::source
