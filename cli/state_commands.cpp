// The state subcommands: export prints the stored work state of the current
// user as JSON; import replaces it with a JSON file, sealed under this
// device's key; kept lists the stored states the program could not open and
// kept aside, and exports one. They need the Secret Service, where the
// device key lives (except for listing and the raw export).

#include <glib.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "arguments.h"
#include "command.h"
#include "input.h"
#include "platform/glib_dispatcher.h"
#include "state/device_key.h"
#include "state/json.h"
#include "state/kept_state.h"
#include "state/sealed_state.h"
#include "state/secret_service_storage.h"
#include "state/seed.h"
#include "state/sqlite_storage.h"
#include "state/storage_lock.h"

namespace qelvo::cli {
namespace {

using state::Json;

// The device key, made and stored when there is none. The key is fetched on
// a worker thread while this thread runs the loop that receives the
// credential storage's answers.
state::DeviceKeyAccess deviceKey() {
    platform::GlibDispatcher ui;
    state::SecretServiceCredentialStorage credentials(ui);
    std::atomic<bool> done{false};
    state::DeviceKeyAccess key;
    std::thread worker([&] {
        key = state::getDeviceKey(credentials, {});
        done = true;
        ui.post([] {});  // wakes the loop below
    });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    worker.join();
    return key;
}

[[noreturn]] void keyProblem(const state::DeviceKeyAccess& key) {
    if (key.kind == state::DeviceKeyAccess::Kind::Invalid) {
        throw InputError("the device key in the Secret Service is damaged; nothing was changed");
    }
    throw InputError("the Secret Service is unavailable (" + key.detail + "); nothing was changed");
}

// The file's JSON when it is a state object: an object holding at least one
// field of the state, each with the type that field has.
Json readStateFile(const std::string& path) {
    Json j = Json::parse(readBytes(path), nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) throw InputError(path + ": not a JSON object");
    state::StateFieldCheck check = state::checkStateFields(j);
    if (check.wrongType)
        throw InputError(path + ": the field \"" + *check.wrongType + "\" has the wrong type");
    if (check.known == 0) throw InputError(path + ": no field of a work state");
    return j;
}

// The stored value under `key` of this user's storage; throws when there is none.
std::string storedValue(const std::string& key, const std::string& what) {
    auto file = state::defaultStoragePath();
    if (!std::filesystem::exists(file)) throw InputError("no " + what + " in " + file.string());
    platform::StoredValue v = state::SqliteKeyValueStorage(file).lookup(key);
    if (v.kind == platform::StoredValue::Kind::Failed)
        throw InputError("could not read " + file.string() + ": " + v.detail);
    if (v.kind == platform::StoredValue::Kind::Absent)
        throw InputError("no " + what + " in " + file.string());
    return v.value;
}

// Prints the sealed state opened with the device key, as JSON.
int printOpened(const std::string& sealed) {
    // Only reads the key: making one here would not open anything.
    platform::GlibDispatcher ui;
    state::SecretServiceCredentialStorage credentials(ui);
    std::optional<state::CredentialLookup> answer;
    credentials.lookup(state::deviceKeyName, [&](state::CredentialLookup r) { answer = std::move(r); });
    while (!answer) g_main_context_iteration(nullptr, TRUE);
    state::CredentialLookup& lookup = *answer;
    using Kind = state::CredentialLookup::Kind;
    if (lookup.kind == Kind::Unavailable) {
        throw InputError("the Secret Service is unavailable (" + lookup.reason + ")");
    }
    if (lookup.kind == Kind::Absent) throw InputError("no device key: the stored state cannot be opened");
    auto key = state::parseDeviceKey(lookup.value);
    state::wipeText(lookup.value);
    if (!key) throw InputError("the device key in the Secret Service is damaged");
    auto json = state::openState(sealed, *key);
    state::wipeKey(*key);
    if (!json) throw InputError("the stored state does not open with this device's key");
    writeOut(json->dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    return 0;
}

int exportState() { return printOpened(storedValue(state::stateKey, "stored state")); }

// One line per kept state: its name (the time it was kept) and its size.
int listKept() {
    auto file = state::defaultStoragePath();
    if (!std::filesystem::exists(file)) return 0;
    state::SqliteKeyValueStorage storage(file);
    auto keys = storage.keysWithPrefix(state::keptStatePrefix);
    if (!keys) throw InputError("could not read " + file.string());
    std::string out;
    for (const auto& key : *keys) {
        auto value = storage.read(key);
        out += key.substr(std::string_view(state::keptStatePrefix).size()) + "\t" +
               std::to_string(value ? value->size() : 0) + " bytes\n";
    }
    writeOut(out);
    return 0;
}

int exportKept(const std::string& name, bool raw) {
    std::string sealed = storedValue(state::keptStatePrefix + name, "kept state " + name);
    if (raw) {
        writeOut(sealed + "\n");
        return 0;
    }
    return printOpened(sealed);
}

int importState(const std::string& path) {
    auto file = state::defaultStoragePath();
    state::StorageLock lock(file);
    if (!lock.held())
        throw InputError(
            "QELVO Tools is running and would overwrite the import with its next save; "
            "close it, then import again. Nothing was changed");
    // As a load would read it: fields the file lacks take seed values.
    state::AppState imported = state::appStateFromJson(readStateFile(path), state::buildSeed());
    state::DeviceKeyAccess key = deviceKey();
    if (key.kind != state::DeviceKeyAccess::Kind::Ready) keyProblem(key);
    auto sealed = state::sealState(imported, key.key);
    state::wipeKey(key.key);
    if (!sealed) throw InputError("the state could not be encrypted; nothing was changed");
    state::SqliteKeyValueStorage storage(file);
    if (!storage.write(state::stateKey, *sealed)) {
        throw InputError("could not write " + file.string() + "; nothing was changed");
    }
    return 0;
}

}  // namespace

int stateCommand(const Args& args) {
    if (args.empty()) throw UsageError("state needs export, import or kept");
    Args rest(args.begin() + 1, args.end());
    if (args.front() == "export") {
        parseArgs(rest, {}, {}, 0);
        return exportState();
    }
    if (args.front() == "import") {
        auto a = parseArgs(rest, {}, {}, 1);
        return importState(a.positional[0]);
    }
    if (args.front() == "kept") {
        if (rest.empty()) return listKept();
        auto a = parseArgs(rest, {}, {"--raw"}, 1);
        return exportKept(a.positional[0], a.has("--raw"));
    }
    throw UsageError("unknown state command: " + args.front());
}

}  // namespace qelvo::cli
