#pragma once
// The product's release history, built into the program, newest first.

#include <string>
#include <vector>

namespace qelvo::views::changelog {

struct ReleaseNote {
    std::string version;  // major.minor.patch, unique in the list
    std::string date;     // YYYY-MM-DD
    std::vector<std::string> highlights;
    std::vector<std::string> added;
    std::vector<std::string> changed;
    std::vector<std::string> fixed;
    std::string weight;  // a note on the size of the build; may be empty
};

const std::vector<ReleaseNote>& releaseNotes();

}  // namespace qelvo::views::changelog
