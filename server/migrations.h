#pragma once
// Brings the schema up to date at start. Safe when several instances start
// at once against one PostgreSQL database: the write lock serialises them.

#include "database.h"

namespace qelvo::server {

void migrate(Connection& conn, Dialect dialect);

}  // namespace qelvo::server
