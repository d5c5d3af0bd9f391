// Wire form of a patch batch (read by web/runtime.js):
//   {"s":session,"b":number,"reset":bool,"ops":[...],"values":[[id,value,seq]],"calls":[[id,method,args]]}
// ops: ["i",parent,before,firstId,node] ["m",id,parent,before] ["r",id]
//      ["a",id,name,value] ["d",id,name] ["t",id,text] ["w",id,data] ["e",id]
// node: a text node is a JSON string; an element is
//      [tag,[name,value,...],[children...]] with an optional 4th entry, the
//      controlled value (or null), and 5th, the widget data. A lazy element's
//      children are null until the page asks for them ("e", then inserts).
#include "lib/text/json_string.h"
#include "ui/patch.h"

namespace qelvo::ui {

namespace {

// The page evaluates each batch as a script: its strings are escaped for that.
void appendJsonString(std::string& out, std::string_view s) {
    text::appendJsonString(out, s, text::JsonEscape::script);
}

// Writes the subtree depth first, in the order mount() numbered it, so no ids need to appear
// inside the node.
void appendNode(std::string& out, const Node& node) {
    if (node.isText()) {
        appendJsonString(out, node.text);
        return;
    }
    out += '[';
    appendJsonString(out, node.tag);
    out += ",[";
    bool first = true;
    for (const auto& [name, value] : node.attrs) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, name);
        out += ',';
        appendJsonString(out, value);
    }
    out += "],";
    // This is the same test mount() uses, so the page gets null exactly where the mounted tree
    // holds withheld contents. An element that is merely empty gets [] instead.
    if (node.withholdsContents()) {
        out += "null";
    } else {
        out += '[';
        first = true;
        for (const auto& child : node.children) {
            if (!first) out += ',';
            first = false;
            appendNode(out, *child);
        }
        out += ']';
    }
    // The entries are positional, so widget data without a controlled value needs null in fourth
    // place, as in ["div",[],[],null,{"a":1}].
    if (node.value || node.widgetData) {
        out += ',';
        if (node.value)
            appendJsonString(out, *node.value);
        else
            out += "null";
    }
    if (node.widgetData) {
        out += ',';
        // The widget data is JSON text already and is copied unquoted, so it must be a complete
        // JSON value or the whole batch becomes unreadable.
        out += *node.widgetData;
    }
    out += ']';
}

// Each case opens the array with its code, and num and str put a comma before what they add. A
// move of element 12 under 5 to the end thus becomes ["m",12,5,0].
void appendOp(std::string& out, const PatchOp& op) {
    auto num = [&](ElementId id) {
        out += ',';
        out += std::to_string(id);
    };
    auto str = [&](std::string_view s) {
        out += ',';
        appendJsonString(out, s);
    };
    switch (op.kind) {
        case PatchOp::Kind::Insert:
            out += "[\"i\"";
            num(op.parent);
            num(op.before);
            // The id of the subtree's root; the nodes inside follow from it in pre-order.
            num(op.id);
            out += ',';
            appendNode(out, *op.node);
            break;
        case PatchOp::Kind::Move:
            out += "[\"m\"";
            num(op.id);
            num(op.parent);
            num(op.before);
            break;
        case PatchOp::Kind::Remove:
            out += "[\"r\"";
            num(op.id);
            break;
        case PatchOp::Kind::SetAttr:
            out += "[\"a\"";
            num(op.id);
            str(op.name);
            str(op.value);
            break;
        case PatchOp::Kind::RemoveAttr:
            out += "[\"d\"";
            num(op.id);
            str(op.name);
            break;
        case PatchOp::Kind::SetText:
            out += "[\"t\"";
            num(op.id);
            str(op.value);
            break;
        case PatchOp::Kind::SetWidget:
            out += "[\"w\"";
            num(op.id);
            out += ',';
            // Copied as it stands, like the widget data of an inserted node; str would turn it
            // into a quoted string.
            out += op.value;
            break;
        case PatchOp::Kind::Reveal:
            out += "[\"e\"";
            num(op.id);
            break;
    }
    out += ']';
}

}  // namespace

// Builds the batch in one pass, with the operations ahead of the values and calls that refer to
// elements they may have created. A batch with a single removal reads
// {"s":"x","b":3,"ops":[["r",9]],"values":[],"calls":[]}.
std::string toJson(const PatchBatch& batch, std::string_view session) {
    std::string out;
    out += "{\"s\":";
    appendJsonString(out, session);
    out += ",\"b\":" + std::to_string(batch.number);
    // The key is left out when false, so a reader has to treat a missing reset as false.
    out += batch.reset ? ",\"reset\":true" : "";
    out += ",\"ops\":[";
    for (std::size_t i = 0; i < batch.ops.size(); ++i) {
        if (i) out += ',';
        appendOp(out, batch.ops[i]);
    }
    out += "],\"values\":[";
    for (std::size_t i = 0; i < batch.values.size(); ++i) {
        const auto& v = batch.values[i];
        if (i) out += ',';
        out += '[' + std::to_string(v.id) + ',';
        appendJsonString(out, v.value);
        out += ',' + std::to_string(v.seq) + ']';
    }
    out += "],\"calls\":[";
    for (std::size_t i = 0; i < batch.calls.size(); ++i) {
        const auto& c = batch.calls[i];
        if (i) out += ',';
        out += '[' + std::to_string(c.id) + ',';
        appendJsonString(out, c.method);
        // Compact output; the replace handler substitutes U+FFFD for invalid UTF-8, where the
        // default would throw and lose the batch.
        out += ',' + c.args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ']';
    }
    out += "]}";
    return out;
}

}  // namespace qelvo::ui
