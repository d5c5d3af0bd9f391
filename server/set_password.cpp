/*
 * Changes one account's password from the command line by writing to the server's database
 * directly. The environment and the arguments become a Request, the password is read and checked,
 * and only then is the database opened, so a bad password leaves it untouched. The account is
 * looked up, its hash replaced, its sessions revoked and an audit entry added, in that order.
 * Problems travel as exceptions, Usage for a wrong command line and Failure for the rest that is
 * foreseen, and runSetPassword turns them into messages and exit statuses.
 */
#include "set_password.h"

#include "repository.h"
#include "security.h"
#include "validation.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace qelvo::server {

namespace {

const char* const usage =
    "Usage: qelvo-server set-password USER [--db PATH | --postgres CONNSTRING] [--password-file FILE]\n"
    "Sets a new password for the account USER and ends all of its sessions. The password is the first\n"
    "line of FILE, else of standard input. The database options, and their QELVO_SERVER_DB and\n"
    "QELVO_SERVER_POSTGRES forms, are those of the server. For the desktop program's own server, close\n"
    "the program and give --db \"$XDG_DATA_HOME/qelvo/server.db\" (~/.local/share/qelvo/server.db).\n";

// What the command line and the environment ask for. When `postgres` is not empty it wins and
// `sqlitePath` is ignored, whichever was given last.
struct Request {
    std::string username;
    // Taken from the server's own configuration, so both use the same default path.
    std::string sqlitePath = ServerConfig().sqlitePath;
    std::string postgres;
    std::optional<std::string> passwordFile;
};

// A mistake in the command line: exit status 2, with the usage text after the message.
struct Usage {
    std::string text;
};

// A well-formed command that could not be carried out: exit status 1, without the usage text.
struct Failure {
    std::string text;
};

Request parse(const std::vector<std::string>& args, const Environment& env) {
    Request request;
    // The environment is read before the arguments, so an option overrides its variable; of a
    // repeated option the last one counts.
    if (auto db = env("QELVO_SERVER_DB")) request.sqlitePath = *db;
    if (auto postgres = env("QELVO_SERVER_POSTGRES")) request.postgres = *postgres;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        if (flag.rfind("--", 0) != 0) {
            if (!request.username.empty()) throw Usage{"only one account at a time"};
            request.username = flag;
            continue;
        }
        std::optional<std::string> value;
        // Only the first "=" splits, so "--postgres=host=a user=b" keeps "host=a user=b" as its
        // value.
        if (const auto eq = flag.find('='); eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag.resize(eq);
        }
        // emplace() gives the optional an empty string to point at, so that all three options can
        // be filled through one pointer.
        std::string* target = flag == "--db"              ? &request.sqlitePath
                              : flag == "--postgres"      ? &request.postgres
                              : flag == "--password-file" ? &request.passwordFile.emplace()
                                                          : nullptr;
        if (!target) throw Usage{"unknown option " + args[i]};
        // Without "=" the next word is the value, whatever it looks like, and `++i` keeps it from
        // being read again as the account. "--db=" counts as having a value, an empty one, and
        // takes no further word.
        if (!value && i + 1 < args.size()) value = args[++i];
        if (!value) throw Usage{flag + " needs a value"};
        *target = *value;
    }
    if (request.username.empty()) throw Usage{"name the account whose password to set"};
    return request;
}

// The first line, without its line break.
std::string firstLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    // getline drops only the line feed; a file with Windows line endings would otherwise add a
    // carriage return to the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Read without echo when standard input is a terminal.
std::string promptedPassword(std::istream& in, std::ostream& err) {
    termios saved{};
    const bool terminal =
        &in == &std::cin && ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (!terminal) return firstLine(in);
    err << "New password: " << std::flush;
    // `saved` stays as it was, to restore the terminal after the read.
    termios quiet = saved;
    // Only echo is turned off; the terminal still hands over whole lines, so backspace works.
    // TCSAFLUSH also throws away what was typed before the prompt.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string password = firstLine(in);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter key was not echoed either, so the line break is written here.
    err << '\n';
    return password;
}

std::string newPassword(const Request& request, std::istream& in, std::ostream& err) {
    std::string password;
    if (request.passwordFile) {
        std::ifstream file(*request.passwordFile);
        if (!file) throw Failure{"cannot read the password file " + *request.passwordFile};
        password = firstLine(file);
    } else {
        password = promptedPassword(in, err);
    }
    // Covers an empty first line as well as input that ended at once, and gives a clearer message
    // than the length check below.
    if (password.empty()) throw Failure{"no password given"};
    if (!isValidPassword(password)) throw Failure{"the password must have 6 to 256 characters"};
    return password;
}

std::unique_ptr<Database> openDatabase(const Request& request) {
    // One connection is enough, as this program does its work in a single thread.
    if (!request.postgres.empty()) return openPostgresDatabase(request.postgres, 1);
    // Opening a missing file would create an empty database: a mistyped path must not.
    if (!std::filesystem::exists(request.sqlitePath))
        throw Failure{"no database at " + request.sqlitePath + " (give --db PATH)"};
    return openSqliteDatabase(request.sqlitePath, 1);
}

std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void setPassword(const Request& request, const std::string& password) {
    Repository repo(openDatabase(request));
    const auto account = repo.credentials(nameKey(request.username));
    if (!account) throw Failure{"no account named \"" + request.username + "\""};
    // Comes before hashPassword, which needs the security code set up.
    initSecurity();
    // Only the hash is filled in; the other members keep their defaults.
    UserChanges changes;
    changes.passwordHash = hashPassword(password);
    // The lookup and the update are separate steps, so the account can disappear in between.
    if (repo.updateUser(account->userId, changes) != Outcome::Ok)
        throw Failure{"the account \"" + request.username + "\" was deleted meanwhile"};
    // Runs after the new hash is stored: a session opened with the old password just before the
    // update is ended too.
    repo.revokeTokens(account->userId, {});
    repo.audit("console", "user.update", account->userId, R"({"password":"changed","via":"set-password"})",
               nowMillis());
}

}  // namespace

int runSetPassword(const std::vector<std::string>& args, const Environment& env, std::istream& in,
                   std::ostream& out, std::ostream& err) {
    // Looked for among all arguments before parsing, so help is shown even when the rest of the
    // line is wrong.
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h") {
            out << usage;
            return 0;
        }
    try {
        const Request request = parse(args, env);
        // newPassword is evaluated as an argument, so it has finished or thrown before setPassword
        // opens the database.
        setPassword(request, newPassword(request, in, err));
        out << "qelvo-server: set a new password for \"" << request.username
            << "\"; its sessions have ended.\n";
        return 0;
    } catch (const Usage& bad) {
        err << "qelvo-server set-password: " << bad.text << "\n" << usage;
        return 2;
    } catch (const Failure& failure) {
        err << "qelvo-server set-password: " << failure.text << '\n';
        return 1;
    } catch (const std::exception& e) {
        err << "qelvo-server set-password: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace qelvo::server
