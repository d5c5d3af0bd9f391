#pragma once
// Names for files saved into the download folder.

#include <string>
#include <string_view>

namespace qelvo::platform {

// A file name that stays inside the folder: path separators and control
// characters become "_", and a name that is empty, "." or ".." becomes
// "download".
std::string safeFileName(std::string_view name);

// The `n`-th name to try for `name` when the earlier ones are taken, the way
// browsers number downloads: n = 0 gives `name`, n = 1 "name (1).ext",
// n = 2 "name (2).ext". The number goes before the extension, before a
// ".tar.gz"-like double extension, and at the end of a name with none.
std::string numberedFileName(std::string_view name, int n);

}  // namespace qelvo::platform
