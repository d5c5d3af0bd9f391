// The tool subcommands: the tool paths of this machine, the encode preset's
// default and checks, and the ffmpeg, extraction and mkvmerge commands, built
// by the same functions the window uses, from the same tool path store.

#include <filesystem>
#include <nlohmann/json.hpp>

#include "arguments.h"
#include "command.h"
#include "input.h"
#include "state/json.h"
#include "state/json_text.h"
#include "state/sqlite_storage.h"
#include "tools/catalogue.h"
#include "tools/encode_preset.h"
#include "tools/ffmpeg_command.h"
#include "tools/mkvmerge_command.h"
#include "tools/source_command.h"
#include "tools/tool_paths.h"

namespace qelvo::cli {
namespace {

using state::Json;
using OrderedJson = nlohmann::ordered_json;

// The stored paths, read afresh. Without a storage file there is nothing
// stored, and reading does not create one.
tools::ToolPaths storedToolPaths() {
    auto file = state::defaultStoragePath();
    // Checked before the storage is opened, so a machine with no stored paths gets an empty
    // ToolPaths and not an error.
    if (!std::filesystem::exists(file)) return {};
    state::SqliteKeyValueStorage storage(file);
    return tools::readToolPaths(storage);
}

// The record file's JSON object; throws InputError naming the file.
Json readRecordFile(const std::string& path) {
    // Only the message uses this name; readBytes still gets "-" and reads standard input.
    std::string shown = path == "-" ? "standard input" : path;
    // Without exceptions a syntax error gives a discarded value, which is no object, so broken
    // JSON and a JSON array or number end in the same InputError.
    Json j = Json::parse(readBytes(path), nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) throw InputError(shown + ": not a JSON object");
    return j;
}

// The default preset is the fallback for the fields the file lacks, so a file holding {} is
// accepted.
state::EncodePreset readPreset(const std::string& path) {
    return state::encodePresetFromJson(readRecordFile(path), tools::defaultPreset());
}

void printLine(const std::string& text) { writeOut(text + "\n"); }

int listTools() {
    tools::ToolPaths paths = storedToolPaths();
    // The ordered type keeps the catalogue's order; a plain Json object would sort the tools by
    // key.
    OrderedJson out = OrderedJson::object();
    for (const auto& t : tools::toolCatalogue()) {
        // The path and the command both come from the same paths, read once above, so one listing
        // cannot mix two states of the storage.
        out[std::string(t.key)] = {{"name", t.name},
                                   {"label", t.label},
                                   {"what", t.what},
                                   {"path", tools::toolPath(paths, t.key)},
                                   {"command", tools::toolCommand(paths, t.key)}};
    }
    printLine(out.dump(2, ' ', false, Json::error_handler_t::replace));
    return 0;
}

// The key is checked before the storage is opened, so an unknown tool touches nothing. That is a
// usage error with status 2, while a failed write ends with status 1.
int setTool(const std::string& key, const std::string& path) {
    if (!tools::findTool(key)) throw UsageError("unknown tool: " + key);
    auto file = state::defaultStoragePath();
    state::SqliteKeyValueStorage storage(file);
    if (!tools::setToolPath(storage, key, path)) throw InputError("could not write " + file.string());
    return 0;
}

// Without --target the command is built for the system the program runs on. The names are compared
// exactly, so "Windows" is refused.
tools::TargetSystem target(const ParsedArgs& a) {
    auto it = a.values.find("--target");
    if (it == a.values.end()) return tools::hostSystem();
    if (it->second == "windows") return tools::TargetSystem::Windows;
    if (it->second == "linux") return tools::TargetSystem::Linux;
    throw UsageError("unknown target: " + it->second + " (windows or linux)");
}

// The message names ffmpeg, so this helper fits only that kind of command; another caller would
// report the wrong one.
std::string required(const ParsedArgs& a, std::string_view option) {
    auto it = a.values.find(option);
    if (it == a.values.end()) throw UsageError("command ffmpeg needs " + std::string(option));
    return it->second;
}

// Absent and given as empty text look the same to the caller.
std::string optional(const ParsedArgs& a, std::string_view option) {
    auto it = a.values.find(option);
    return it == a.values.end() ? std::string() : it->second;
}

// Prints one command line and does not run it. Each kind has its own option list, so --input after
// "source" is an unknown option.
int buildCommand(const std::string& kind, const Args& rest) {
    if (kind == "ffmpeg") {
        auto a = parseArgs(rest, {"--input", "--output", "--subtitle", "--target"}, {}, 1);
        // Braces evaluate from left to right, so when both options are missing the error names
        // --input.
        tools::EncodePaths paths{required(a, "--input"), required(a, "--output"), optional(a, "--subtitle")};
        // Resolved before the preset is read, so a wrong target is reported first and leaves
        // standard input unread.
        auto system = target(a);
        printLine(tools::ffmpegCommand(readPreset(a.positional[0]), paths, storedToolPaths(), system));
        return 0;
    }
    if (kind == "source" || kind == "mkvmerge") {
        auto a = parseArgs(rest, {"--target"}, {}, 1);
        auto system = target(a);
        Json job = readRecordFile(a.positional[0]);
        // Both kinds share the reading and the target check; the job's JSON is read as the record
        // type of the chosen kind only here.
        printLine(kind == "source"
                      ? tools::sourceCommand(state::sourceJobFromJson(job), storedToolPaths(), system)
                      : tools::mkvmergeCommand(state::muxJobFromJson(job), storedToolPaths()));
        return 0;
    }
    throw UsageError("unknown command kind: " + kind + " (ffmpeg, source or mkvmerge)");
}

}  // namespace

int toolsCommand(const Args& args) {
    if (args.empty()) throw UsageError("tools needs list or set");
    Args rest(args.begin() + 1, args.end());
    if (args.front() == "list") {
        // The result is dropped on purpose: the call is there to refuse extra arguments.
        parseArgs(rest, {}, {}, 0);
        return listTools();
    }
    if (args.front() == "set") {
        // Two positional values are required, so removing a custom path takes an explicit blank
        // one, as in: tools set ffmpeg "".
        auto a = parseArgs(rest, {}, {}, 2);
        return setTool(a.positional[0], a.positional[1]);
    }
    throw UsageError("unknown tools command: " + args.front());
}

int presetCommand(const Args& args) {
    if (args.empty()) throw UsageError("preset needs default or check");
    Args rest(args.begin() + 1, args.end());
    if (args.front() == "default") {
        parseArgs(rest, {}, {}, 0);
        // The record's JSON text is parsed again into the ordered type, which keeps the fields in
        // the order of that text while dump indents them.
        auto preset = OrderedJson::parse(state::jsonText(tools::defaultPreset()));
        printLine(preset.dump(2, ' ', false, Json::error_handler_t::replace));
        return 0;
    }
    if (args.front() == "check") {
        auto a = parseArgs(rest, {}, {}, 1);
        std::string out;
        // One warning per line. A preset without warnings prints nothing, and the status is 0 in
        // both cases, so a script must look at the output.
        for (const auto& warning : tools::presetWarnings(readPreset(a.positional[0]))) out += warning + "\n";
        writeOut(out);
        return 0;
    }
    throw UsageError("unknown preset command: " + args.front());
}

int commandCommand(const Args& args) {
    if (args.empty()) throw UsageError("command needs ffmpeg, source or mkvmerge");
    // The first word picks the kind and the rest go on untouched. args is not empty here, which
    // front() and begin() + 1 rely on.
    return buildCommand(args.front(), Args(args.begin() + 1, args.end()));
}

}  // namespace qelvo::cli
