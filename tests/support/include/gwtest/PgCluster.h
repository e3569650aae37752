#pragma once
// A throwaway PostgreSQL cluster for tests: `scripts/pg-cluster` started in a folder of the build
// tree on a free port, removed with everything in it when the object goes.
//
//   static gwtest::PgCluster cluster;                     // one per test binary
//   if (!cluster.available()) GTEST_SKIP() << cluster.whyNot();
//   std::string uri = cluster.createDatabase("t1");        // postgres://postgres@127.0.0.1:PORT/t1
//   cluster.run("t1", "create table x (a int)");
//
// The superuser `postgres` is trusted on 127.0.0.1 (no password).

#include <filesystem>
#include <string>

namespace gwtest {

class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool available() const { return port_ > 0; }
    // Why the cluster could not be started (PostgreSQL not installed, initdb failed, ...).
    const std::string& whyNot() const { return whyNot_; }
    int port() const { return port_; }
    const std::filesystem::path& folder() const { return dir_; }

    // The address of a database as the superuser.
    std::string uri(const std::string& database) const;
    // Drops (if there) and creates a database; returns its address.
    std::string createDatabase(const std::string& name);
    // Runs statements on a database as the superuser; throws std::runtime_error on failure.
    void run(const std::string& database, const std::string& sql);

private:
    std::filesystem::path dir_;
    int port_ = 0;
    std::string whyNot_;
};

}  // namespace gwtest
