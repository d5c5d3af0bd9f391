/*
 * Applies partial updates to records, field by field through put. A merge touches just the fields
 * it lists, so a new field needs a line here or its change is ignored.
 */
#include "changes.h"

namespace qelvo::state {

namespace {

template <class T>
void put(T& field, const std::optional<T>& change) {
    // A set but empty value is still a change: "" clears a text field, while an unset optional
    // leaves it as it was.
    if (change) field = *change;
}

}  // namespace

void merge(StageRole& role, const StageRoleChanges& c) {
    put(role.status, c.status);
    put(role.owner, c.owner);
    put(role.note, c.note);
}

void merge(Segment& segment, const SegmentChanges& c) {
    put(segment.source, c.source);
    put(segment.target, c.target);
    put(segment.status, c.status);
    put(segment.owner, c.owner);
}

void merge(SourceJob& job, const SourceJobChanges& c) {
    put(job.title, c.title);
    put(job.discType, c.discType);
    put(job.tool, c.tool);
    put(job.sourcePath, c.sourcePath);
    put(job.outDir, c.outDir);
    put(job.titleId, c.titleId);
    put(job.audioTracks, c.audioTracks);
    put(job.subtitleTracks, c.subtitleTracks);
    put(job.chapters, c.chapters);
    put(job.note, c.note);
    put(job.done, c.done);
}

void merge(QcItem& item, const QcChanges& c) {
    put(item.status, c.status);
    put(item.note, c.note);
}

}  // namespace qelvo::state
