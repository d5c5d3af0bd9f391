#pragma once
// Persistent text values under text keys, kept on this machine (the state,
// the guest flag, the tool paths). Nothing secret goes here.

#include <optional>
#include <string>

namespace qelvo::platform {

// What a read found. A failure (a busy or damaged file, an I/O error, a file
// that did not open) is not "nothing stored": a caller that wrote over it on
// that belief would destroy what is there.
struct StoredValue {
    enum class Kind { Found, Absent, Failed };
    Kind kind = Kind::Absent;
    std::string value;   // when found
    std::string detail;  // when failed: why, for diagnostics
};

class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;

    // Every call may come from any thread; an implementation serialises them.
    // Calls touch the disk and can block for a few milliseconds, so the UI
    // thread uses them only for small values; the state is written by the
    // persistence writer thread.

    virtual StoredValue lookup(const std::string& key) = 0;
    // Replaces the value under `key`. False when the value was not stored.
    virtual bool write(const std::string& key, const std::string& value) = 0;
    // Removes the value under `key`; true also when there was none.
    virtual bool remove(const std::string& key) = 0;

    // The value under `key`; nothing when there is none or the read failed,
    // for values whose loss costs nothing (settings read afresh each time).
    std::optional<std::string> read(const std::string& key) {
        StoredValue v = lookup(key);
        if (v.kind != StoredValue::Kind::Found) return std::nullopt;
        return std::move(v.value);
    }
};

}  // namespace qelvo::platform
