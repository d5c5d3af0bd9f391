#pragma once
// Who hears that a team's records changed: the live sockets of this server
// and, through the database, of every other instance.
#include <cstdint>
#include <string>
namespace qelvo::server {
class TeamNotices {
public:
    virtual ~TeamNotices() = default;
    // Called after the commit that gave the team revision `rev` is durable.
    virtual void committed(const std::string& teamId, std::int64_t rev) = 0;
};
}  // namespace qelvo::server
