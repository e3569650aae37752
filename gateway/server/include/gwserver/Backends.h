#pragma once
// The database behind the gateway, as the configuration's "backend" names it.

#include "gwserver/Config.h"
#include "gwserver/Database.h"

#include "tsql/Backend.h"

#include <memory>
#include <string>

namespace gwserver {

// The SQLite file of the data directory, or the PostgreSQL database of a postgres:// address.
// Throws std::runtime_error when it cannot be opened.
std::unique_ptr<tsql::Backend> openBackend(const Config& cfg, const DatabaseLimits& limits);

// A PostgreSQL database at `address` ("postgres://user@host:port/dbname"). Messages never repeat the
// address (it may carry a password). A build without the PostgreSQL backend throws
// std::runtime_error saying so.
std::unique_ptr<tsql::Backend> postgresBackend(const std::string& address, const Config& cfg,
                                               const DatabaseLimits& limits);

// `sqlgate --demo [--scale N]` over the configuration's PostgreSQL database: the server objects and the
// demo data (scale 0) or the scale data, all in one transaction, when the database holds no server
// objects yet. Returns false, changing nothing, when it already held them. Throws std::runtime_error.
bool buildPostgresDemo(const Config& cfg, int scale);

}  // namespace gwserver
