#pragma once
// One subcommand of qelvo-cli: its name, its usage line, and the function
// that runs it with the arguments after the name.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::cli {

using Args = std::vector<std::string>;

struct Command {
    std::string_view name;
    std::string_view usage;  // shown in the help text, without the program name
    int (*run)(const Args& args);
};

// Wrong arguments: the program prints the message and the usage, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that cannot be read: the program prints the message, exit status 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Subcommands, each in its own file.
int parseCommand(const Args& args);
int convertCommand(const Args& args);
int shiftCommand(const Args& args);
int scaleCommand(const Args& args);
int checkCommand(const Args& args);
int stateCommand(const Args& args);
int toolsCommand(const Args& args);
int presetCommand(const Args& args);
int commandCommand(const Args& args);
int waveformCommand(const Args& args);

}  // namespace qelvo::cli
