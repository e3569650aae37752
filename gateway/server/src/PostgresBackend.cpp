// The PostgreSQL backend of the gateway: the configuration's address, its password file (else
// libpq's PGPASSWORD / PGPASSFILE) and busyTimeoutMs as the longest wait for a lock.
#include "gwserver/Backends.h"

#include "pg/PgBackend.h"

#include <stdexcept>

namespace gwserver {

std::unique_ptr<tsql::Backend> postgresBackend(const std::string& address, const Config& cfg, const DatabaseLimits& limits) {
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

}  // namespace gwserver
