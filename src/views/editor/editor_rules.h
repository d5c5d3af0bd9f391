#pragma once
// The subtitle editor's rules, free of the page: time-code fields, the line
// table's derived cells, new lines, the paste name, the timing tools' inputs
// and the export files.

#include "records/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace qelvo::views::editor {

// The text of a time-code field: H:M:S,f (one or two digits each, "," or ".",
// then one to three digits), trimmed. The digits after the separator are
// whole milliseconds ("1" is 1 ms); minutes and seconds have no upper limit.
std::optional<double> parseTimeCodeField(std::string_view text);

// "3.50s"; "—" when the line lasts 0 or less.
std::string durationText(double start, double end);

// The warning of one line: flagged above 18 characters a second or on a long
// line; the tag reads "行长 ", "CPS 19.0" or both.
struct LineWarning {
    bool flagged = false;
    std::string tag;
};
LineWarning lineWarning(std::string_view text, double start, double end);

// Lines by start, equal starts in document order; the records are shared.
state::SharedList<state::SubtitleEvent> sortedLines(const state::SharedList<state::SubtitleEvent>& events);
// The same after a change from `before` (sorted as `sortedBefore`): when the
// change only replaced a few lines and kept their starts (a text edit), the
// order stands and those lines are swapped in without sorting again.
state::SharedList<state::SubtitleEvent> sortedLines(
    const state::SharedList<state::SubtitleEvent>& events,
    const state::SharedList<state::SubtitleEvent>& before,
    const state::SharedList<state::SubtitleEvent>& sortedBefore);

// A new line after the last line in document order, 2 s long, with the first
// style's name.
state::SubtitleEvent newLine(const state::SubtitleDoc& doc);

// "pasted.ass" when the text, leading white space ignored, begins with "[".
std::string pastedName(std::string_view text);

// A number field's text: blank reads as 0, and so does anything that is not
// a finite number.
double numberFieldValue(std::string_view text);

// Scaling by a factor of 0 or less (or not a number) would collapse or flip
// every time, so such factors are refused.
bool acceptedScaleFactor(double factor);

// The document's name without its last extension; "subtitle" when nothing is left.
std::string exportBaseName(std::string_view name);

// The text of the export box: the document in its own format, its own styles.
std::string exportText(const state::SubtitleDoc& doc);

// A download: the file name and its bytes (UTF-8 byte-order mark, then the
// text); "ass" adds the default style to a document without styles.
struct ExportFile {
    std::string name;
    std::string bytes;
};
ExportFile exportFile(const state::SubtitleDoc& doc, std::string_view extension);

}  // namespace qelvo::views::editor
