// qelvo-cli: subtitle batch work and media tool commands without a window.

#include <cstdio>
#include <exception>
#include <iostream>

#include "command.h"

namespace qelvo::cli {
namespace {

// One row per usage line; a subcommand with several forms has several rows.
constexpr Command commands[] = {
    {"parse", "parse FILE", parseCommand},
    {"convert", "convert --to srt|ass [--bom] FILE", convertCommand},
    {"shift", "shift MS FILE", shiftCommand},
    {"scale", "scale FACTOR [--anchor MS] FILE", scaleCommand},
    {"check", "check FILE", checkCommand},
    {"state", "state export | state import FILE   (the work state; needs the Secret Service)", stateCommand},
    {"state", "state kept [NAME [--raw]]   (stored states that did not open, kept aside)", stateCommand},
    {"tools", "tools list", toolsCommand},
    {"tools", "tools set KEY PATH   (a blank PATH removes the custom path)", toolsCommand},
    {"preset", "preset default", presetCommand},
    {"preset", "preset check PRESET", presetCommand},
    {"command", "command ffmpeg PRESET --input IN --output OUT [--subtitle SUB] [--target T]",
     commandCommand},
    {"command", "command source JOB [--target T]", commandCommand},
    {"command", "command mkvmerge JOB [--target T]", commandCommand},
    {"waveform", "waveform FILE [--progress]   (audio peaks as JSON)", waveformCommand},
};

// Goes to standard output when help was asked for and to standard error after a usage error, so
// the stream is the caller's choice.
void printUsage(std::ostream& out) {
    out << "usage: qelvo-cli COMMAND ARGS...\n\n";
    for (const auto& c : commands) out << "  qelvo-cli " << c.usage << "\n";
    out << "\nFILE may be - for standard input. The subtitle commands take --encoding NAME\n"
           "(UTF-8, UTF-16LE, UTF-16BE, GB18030, Big5, Shift-JIS, EUC-JP, EUC-KR); without\n"
           "it a file is read in the encoding its byte-order mark names, as UTF-8 when it\n"
           "is valid UTF-8, else in the detected East Asian encoding (GB18030 when unsure).\n\n"
           "PRESET and JOB are JSON files (or -) holding one record with the state's field\n"
           "names; fields a preset lacks take the default preset's values. Commands use\n"
           "the tool paths stored on this machine (tools set). T is windows or linux; the\n"
           "default is the system it runs on. KEY is one of ffmpeg, mkvmerge, makemkvcon,\n"
           "eac3to, dgindexnv.\n";
}

// Finds the subcommand by the first argument and returns its exit status. Errors leave as
// exceptions, which main turns into messages and statuses.
int run(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    for (const auto& a : args) {
        // Help wins wherever it stands, before the command is looked up: "shift 500 --help" prints
        // the usage and runs nothing. It also wins where the word was meant as an option's value.
        if (a == "--help" || a == "-h") {
            printUsage(std::cout);
            return 0;
        }
    }
    if (args.empty()) throw UsageError("no command given");
    for (const auto& c : commands) {
        // The first row with the name is enough, since rows that share a name also share their
        // function. The name itself is dropped, so the subcommand sees only what follows it.
        if (c.name == args.front()) return c.run(Args(args.begin() + 1, args.end()));
    }
    throw UsageError("unknown command: " + args.front());
}

}  // namespace
}  // namespace qelvo::cli

// Exit status 2 means wrong arguments, 1 another failure; otherwise the subcommand's own status is
// passed on.
int main(int argc, char** argv) {
    using namespace qelvo::cli;
    // UsageError and InputError both derive from std::exception, so their handlers must come
    // before the general one. Placed after it, they would not be reached, and a usage error would
    // lose its help text and its status 2.
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "qelvo-cli: " << e.what() << "\n\n";
        printUsage(std::cerr);
        return 2;
    } catch (const InputError& e) {
        std::cerr << "qelvo-cli: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Failures of other kinds end here, such as the runtime_error writeOut throws when the
        // output cannot be written.
        std::cerr << "qelvo-cli: " << e.what() << "\n";
        return 1;
    }
}
