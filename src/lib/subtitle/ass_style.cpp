/*
 * Splits a style line into trimmed columns, reads the modelled ones into the style and keeps the
 * text of all of them beside it. To write a style back, the kept text is read again through the
 * same readColumn, and currentText turns both the old and the present values into comparable text.
 * A column modelled in one of these two functions must therefore be modelled in the other. A style
 * without kept columns gets a complete row with fixed values instead.
 */
#include "lib/subtitle/ass_style.h"

#include <charconv>

#include "lib/subtitle/ass_fields.h"
#include "lib/text/trim.h"

namespace qelvo::subtitle::detail {
namespace {

// The modelled columns, numbered from 1.
enum Column { Name = 1, Fontname = 2, Fontsize = 3, Primary = 4, Bold = 8, Italic = 9, Alignment = 19 };

// Renderers draw both -1 and 1 as on.
bool onFlag(std::string_view f) {
    // Text without a leading number gives an empty optional, which equals neither value, so the
    // flag is off.
    auto v = leadingInt(f);
    return v == -1 || v == 1;
}

void readColumn(state::SubStyle& s, std::size_t column, std::string_view f) {
    switch (column) {
        case Name:
            s.name.assign(f);
            break;
        case Fontname:
            s.fontname.assign(f.empty() ? "Arial" : f);
            break;
        case Fontsize: {
            int size = leadingInt(f).value_or(0);
            // A size of 0 and unreadable text both become 48. An untouched "0" is still written
            // back as "0", because it reads as 48 again.
            s.fontsize = size != 0 ? size : 48;
            break;
        }
        case Primary:
            s.primaryColour.assign(f.empty() ? "&H00FFFFFF" : f);
            break;
        case Bold:
            s.bold = onFlag(f);
            break;
        case Italic:
            s.italic = onFlag(f);
            break;
        case Alignment: {
            int a = leadingInt(f).value_or(0);
            s.alignment = a != 0 ? a : 2;
            break;
        }
        default:
            break;
    }
}

std::string intText(int v) {
    // An int needs at most 11 characters, sign included.
    char buf[16];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The text of column `column` for the style's current value, or nothing when
// the column is not modelled.
std::optional<std::string> currentText(const state::SubStyle& s, std::size_t column) {
    switch (column) {
        case Name:
            return s.name;
        case Fontname:
            return s.fontname;
        case Fontsize:
            return intText(s.fontsize);
        case Primary:
            return s.primaryColour;
        case Bold:
            return std::string(s.bold ? "-1" : "0");
        case Italic:
            return std::string(s.italic ? "-1" : "0");
        case Alignment:
            return intText(s.alignment != 0 ? s.alignment : 2);
        default:
            return std::nullopt;
    }
}

// Writes 23 columns in the order of the writer's fixed "Format:" line; the two must change
// together.
void appendFixed(std::string& out, const state::SubStyle& s) {
    out.append(s.name).push_back(',');
    out.append(s.fontname).push_back(',');
    out.append(intText(s.fontsize)).push_back(',');
    out.append(s.primaryColour).append(",&H000000FF,&H00000000,&H00000000,");
    out.append(s.bold ? "-1," : "0,").append(s.italic ? "-1," : "0,");
    out.append("0,0,100,100,0,0,1,2,0,");
    out.append(intText(s.alignment != 0 ? s.alignment : 2));
    out.append(",20,20,20,1");
}

}  // namespace

std::optional<state::SubStyle> readStyleLine(std::string_view fields) {
    state::SubStyle s;
    std::vector<std::string> columns;
    forEachField(fields, [&](std::size_t i, std::string_view f, std::size_t) {
        f = text::trim(f);
        readColumn(s, i + 1, f);
        columns.emplace_back(f);
        return true;
    });
    if (columns.size() < 4) return std::nullopt;
    s.columns = std::move(columns);
    return s;
}

void appendStyleLine(std::string& out, const state::SubStyle& s) {
    out.append("Style: ");
    if (!s.columns) {
        appendFixed(out, s);
    } else {
        // A column whose value did not change keeps its text as read.
        state::SubStyle read;
        const auto& columns = *s.columns;
        for (std::size_t i = 0; i < columns.size(); ++i) readColumn(read, i + 1, columns[i]);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out.push_back(',');
            auto now = currentText(s, i + 1);
            auto was = currentText(read, i + 1);
            // A kept bold "1" reads as on, so both texts are "-1" and "1" is written. Once bold is
            // switched off, "0" differs from "-1" and replaces it.
            out.append(now && now != was ? *now : columns[i]);
        }
    }
    out.push_back('\n');
}

}  // namespace qelvo::subtitle::detail
