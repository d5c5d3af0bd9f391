#pragma once
// The change sets the store's operations merge into one record: each record's
// `<Record>Changes` and `merge` (records/field_changes.h), generated from its
// field list.

#include "records/field_changes.h"
#include "records/records.h"

namespace qelvo::state {

using QcChanges = QcItemChanges;

}  // namespace qelvo::state
