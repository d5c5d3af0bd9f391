#pragma once
// Persistent text values under text keys, kept on this machine (the state,
// the guest flag, the tool paths). Nothing secret goes here.

#include <optional>
#include <string>

namespace qelvo::state {

class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;

    // Every call may come from any thread; an implementation serialises them.
    // Calls touch the disk and can block for a few milliseconds, so the UI
    // thread uses them only for small values; the state is written by the
    // persistence writer thread.

    // The value under `key`; nothing when there is none or the read failed.
    virtual std::optional<std::string> read(const std::string& key) = 0;
    // Replaces the value under `key`. False when the value was not stored.
    virtual bool write(const std::string& key, const std::string& value) = 0;
    // Removes the value under `key`; true also when there was none.
    virtual bool remove(const std::string& key) = 0;
};

}  // namespace qelvo::state
