#pragma once
// `qelvo-server set-password USER`: gives an account a new password straight
// in the database, for an administrator who lost theirs (the initial one is
// shown only once). Ends the account's sessions and leaves an audit entry.

#include "config.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace qelvo::server {

// `args` are the words after "set-password". The new password is the first
// line of --password-file FILE, else of `in` (asked for without echo on a
// terminal). Returns the exit status: 0 done, 1 failed, 2 bad usage.
int runSetPassword(const std::vector<std::string>& args, const Environment& env, std::istream& in,
                   std::ostream& out, std::ostream& err);

}  // namespace qelvo::server
