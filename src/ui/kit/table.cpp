/*
 * Builds table elements with their roles set explicitly. The tag is a parameter, so the same row
 * and header builders serve real tables and the div and span layout of listTable; table wraps head
 * and body in one box.
 */
#include "ui/kit/table.h"

namespace qelvo::ui::kit {

Element tableRow(std::string_view tag) { return el(tag).attr("role", "row"); }

Element tableCell(std::string_view tag) { return el(tag).attr("role", "cell"); }

Element headerRow(const std::vector<Column>& columns, std::string_view rowTag, std::string_view cellTag) {
    auto row = tableRow(rowTag);
    for (const Column& column : columns) {
        // The label may be empty, yet the cell is still added, so headers stay aligned with the
        // row cells below.
        auto cell = el(cellTag).attr("role", "columnheader").cls(column.cls);
        if (!column.style.empty()) cell.style(column.style);
        if (!column.label.empty()) cell.text(column.label);
        row.child(cell);
    }
    return row;
}

Element table(std::string_view cls, const std::vector<Column>& columns, std::vector<NodePtr> rows) {
    auto out = el("table").attr("role", "table").cls(cls);
    if (!columns.empty()) out.child(el("thead").child(headerRow(columns)));
    return el("div").cls("table-wrap").child(out.child(el("tbody").children(std::move(rows))));
}

}  // namespace qelvo::ui::kit
