// The PostgreSQL backend's entry point. This build has none: a configuration that asks for one is
// refused at start-up.
#include "gwserver/Backends.h"

#include <stdexcept>

namespace gwserver {

std::unique_ptr<tsql::Backend> postgresBackend(const std::string&, const Config&, const DatabaseLimits&) {
    throw std::runtime_error("this build has no PostgreSQL backend; set \"backend\" to \"sqlite\" or leave it out");
}

}  // namespace gwserver
