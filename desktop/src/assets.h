#pragma once
// The page and its assets, embedded in the program Brotli-compressed at
// build time and decompressed when the web view asks for them.

#include <optional>
#include <string>
#include <string_view>

namespace qelvo::desktop {

struct EmbeddedAsset {
    const char* path;  // as served, "/index.html"; null ends the table
    const unsigned char* begin;
    const unsigned char* end;
};

extern const EmbeddedAsset embeddedAssets[];

struct Asset {
    std::string bytes;
    std::string_view contentType;
};

// The asset served at `path` ("/" is the page), or nothing.
std::optional<Asset> readAsset(std::string_view path);

}  // namespace qelvo::desktop
