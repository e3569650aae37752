// The PostgreSQL backend of the gateway: the configuration's address, its password file (else
// libpq's PGPASSWORD / PGPASSFILE) and busyTimeoutMs as the longest wait for a lock.
#include "gwserver/Backends.h"

#include "objects/pg/PgObjects.h"
#include "pg/PgBackend.h"

#include <libpq-fe.h>

#include <stdexcept>

namespace gwserver {

std::unique_ptr<tsql::Backend> postgresBackend(const std::string& address, const Config& cfg,
                                               const DatabaseLimits& limits) {
    pg::PgOptions o;
    o.uri = address;
    if (!cfg.backendPasswordFile.empty()) o.passwordFile = cfg.resolve(cfg.backendPasswordFile).string();
    o.lockTimeoutMs = static_cast<int>(limits.busyTimeout.count());
    try {
        return std::make_unique<pg::PgBackend>(std::move(o));
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
}

bool buildPostgresDemo(const Config& cfg, int scale) {
    // Gateways started together wait for the first one's build however long it takes.
    DatabaseLimits limits;
    limits.busyTimeout = std::chrono::milliseconds(0);
    auto backend = postgresBackend(cfg.backend, cfg, limits);
    PGconn* conn = nullptr;
    try {
        conn = static_cast<pg::PgBackend&>(*backend).openConnection();
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
    try {
        bool built = objects::pg::createDemoDatabase(conn, scale);
        PQfinish(conn);
        return built;
    } catch (...) {
        PQfinish(conn);
        throw;
    }
}

}  // namespace gwserver
