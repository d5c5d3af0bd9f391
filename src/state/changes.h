#pragma once
// The fields an operation may merge into one record: each present field
// replaces the record's, every other field stays. For an optional field of
// the record, an inner nullopt makes it absent.

#include <optional>
#include <string>
#include "records/records.h"

namespace qelvo::state {

template <class T>
using Change = std::optional<T>;
template <class T>
using OptionalChange = std::optional<std::optional<T>>;

struct StageRoleChanges {
    Change<std::string> status{};
    OptionalChange<std::string> owner{};
    OptionalChange<std::string> note{};
};

struct SegmentChanges {
    Change<std::string> source{};
    Change<std::string> target{};
    Change<std::string> status{};
    OptionalChange<std::string> owner{};
};

struct SourceJobChanges {
    Change<std::string> title{};
    Change<std::string> discType{};
    Change<std::string> tool{};
    Change<std::string> sourcePath{};
    Change<std::string> outDir{};
    OptionalChange<std::string> titleId{};
    OptionalChange<std::string> audioTracks{};
    OptionalChange<std::string> subtitleTracks{};
    Change<bool> chapters{};
    OptionalChange<std::string> note{};
    Change<bool> done{};
};

struct QcChanges {
    Change<std::string> status{};
    OptionalChange<std::string> note{};
};

void merge(StageRole& role, const StageRoleChanges& changes);
void merge(Segment& segment, const SegmentChanges& changes);
void merge(SourceJob& job, const SourceJobChanges& changes);
void merge(QcItem& item, const QcChanges& changes);

}  // namespace qelvo::state
