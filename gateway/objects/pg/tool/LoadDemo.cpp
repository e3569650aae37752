// Fills an empty PostgreSQL database with the server objects and the demo or scale data, as
// `sqlgate --demo [--scale N]` does for the embedded file:
//   gw_pg_demo CONNINFO [--scale N] [--day YYYY-MM-DD]
// CONNINFO is a libpq connection string or URI; give the password through PGPASSFILE or
// PGPASSWORD rather than on the command line.
#include "objects/pg/PgObjects.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: gw_pg_demo CONNINFO [--scale N] [--day YYYY-MM-DD]\n";
        return 2;
    }
    int scale = 0;
    std::string day;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end || n <= 0 || n > 10000000) {
                std::cerr << "gw_pg_demo: --scale needs a positive number\n";
                return 2;
            }
            scale = static_cast<int>(n);
        } else if (a == "--day" && i + 1 < argc) {
            day = argv[++i];
        } else {
            std::cerr << "gw_pg_demo: unknown argument " << a << "\n";
            return 2;
        }
    }
    PGconn* conn = PQconnectdb(argv[1]);
    if (PQstatus(conn) != CONNECTION_OK) {
        std::cerr << "gw_pg_demo: " << PQerrorMessage(conn);
        PQfinish(conn);
        return 1;
    }
    int rc = 0;
    try {
        bool built = objects::pg::createDemoDatabase(conn, scale, day);
        std::cout << (built ? "demo database built\n"
                            : "the database already holds the server objects; left as it is\n");
    } catch (const std::exception& e) {
        std::cerr << "gw_pg_demo: " << e.what() << "\n";
        rc = 1;
    }
    PQfinish(conn);
    return rc;
}
