#pragma once
// The one throwaway cluster of the pg_gateway_test binary, shared by its test files.
#include "gwtest/PgCluster.h"

namespace pgtest {
gwtest::PgCluster& cluster();
}
