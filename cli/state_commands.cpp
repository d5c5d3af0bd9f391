// The state subcommands: export prints the stored work state of the current
// user as JSON; import replaces it with a JSON file, sealed under this
// device's key. Both need the Secret Service, where the device key lives.

#include <glib.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "arguments.h"
#include "command.h"
#include "input.h"
#include "platform/glib_dispatcher.h"
#include "state/device_key.h"
#include "state/json.h"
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

int exportState() {
    auto file = state::defaultStoragePath();
    if (!std::filesystem::exists(file)) throw InputError("no stored state in " + file.string());
    auto sealed = state::SqliteKeyValueStorage(file).read(state::stateKey);
    if (!sealed) throw InputError("no stored state in " + file.string());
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
    auto json = state::openState(*sealed, *key);
    state::wipeKey(*key);
    if (!json) throw InputError("the stored state does not open with this device's key");
    writeOut(json->dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    return 0;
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
    if (args.empty()) throw UsageError("state needs export or import");
    Args rest(args.begin() + 1, args.end());
    if (args.front() == "export") {
        parseArgs(rest, {}, {}, 0);
        return exportState();
    }
    if (args.front() == "import") {
        auto a = parseArgs(rest, {}, {}, 1);
        return importState(a.positional[0]);
    }
    throw UsageError("unknown state command: " + args.front());
}

}  // namespace qelvo::cli
