#pragma once
// Tables with the table roles (table, row, columnheader, cell) written out,
// so that assistive technology reads them as tables whatever their layout.
//
// A short table has every row on the page and is a <table>:
//
//     kit::table("qc-table", {{"类别"}, {"检查项"}, {"结果", "", "width: 130px"}}, rows)
//
// with rows made as kit::tableRow().child(kit::tableCell().text(...)).
//
// A long table is a header row over a VirtualList, in boxes laid out by the
// style sheet (a grid sharing its columns between head and rows):
//
//     kit::listTable({{"#", "seg-n"}, {"原文", "seg-src"}}, "seg-head", segments).cls("seg-table")
//
// with rows made as kit::tableRow("div") and cells as kit::tableCell("div")
// (or "span"); the column headers are spans.

#include "ui/element.h"
#include "ui/kit/virtual_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace qelvo::ui::kit {

struct Column {
    std::string label;    // empty for a column without a heading (a row's buttons)
    std::string cls{};    // class of the header cell
    std::string style{};  // its layout, such as a fixed width
};

Element tableRow(std::string_view tag = "tr");
Element tableCell(std::string_view tag = "td");

// A row of column headers, one per column.
Element headerRow(const std::vector<Column>& columns, std::string_view rowTag = "tr",
                  std::string_view cellTag = "th");

// A short table of class `cls` in a box that scrolls it sideways
// ("table-wrap"; callers add the box's layout); no header row when
// `columns` is empty.
Element table(std::string_view cls, const std::vector<Column>& columns, std::vector<NodePtr> rows);

// A long table: the header row of class `headClass` above the list's box.
// Callers add the table's class.
template <class List>
Element listTable(const std::vector<Column>& columns, std::string_view headClass, VirtualList<List>& rows) {
    return el("div")
        .attr("role", "table")
        .child(headerRow(columns, "div", "span").cls(headClass))
        .child(rows.render());
}

}  // namespace qelvo::ui::kit
