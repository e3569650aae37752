/*
 * Starts a private PostgreSQL server for each test process by running an external shell script,
 * and lets tests run SQL against it through libpq. The constructor builds or reuses a template
 * data folder, copies it, starts the server and reads the port from the script's output. A failure
 * is stored in whyNot_ instead of being thrown, and run and createDatabase throw that reason when
 * available() is false. The destructor removes the cluster folder through the same script.
 */
#include "gwtest/PgCluster.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace gwtest {
namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Single quotes keep a path with spaces as one shell word.
std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace

// initdb takes most of a cluster's start; the first cluster made in a build tree leaves a stopped
// copy of its fresh data folder as a template that later ones copy instead.
PgCluster::PgCluster() {
    const std::filesystem::path root(PG_CLUSTER_ROOT);
    const std::string pid = std::to_string(::getpid());
    dir_ = root / ("cluster-" + pid);
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const std::filesystem::path out = root / ("cluster-" + pid + ".out");
    const std::string script = "bash " + quoted(PG_CLUSTER_SCRIPT);
    // Each command's stdout and stderr are appended to out, so whatever the start script prints
    // can be read back; the result is std::system's status, with 0 meaning success.
    auto sh = [&](const std::string& cmd) { return std::system((cmd + " >>" + quoted(out) + " 2>&1").c_str()); };
    const std::filesystem::path tmpl = root / "template";
    if (!std::filesystem::exists(tmpl / "data" / "PG_VERSION")) {
        const std::filesystem::path fresh = root / ("template-" + pid);
        // The template is built under a pid-specific name and then renamed, so concurrent
        // processes never share a folder; if another process renamed first, the rename fails into
        // ec and the leftover is removed below.
        if (sh(script + " start " + quoted(fresh)) == 0 && sh(script + " stop " + quoted(fresh)) == 0) {
            std::filesystem::rename(fresh, tmpl, ec);  // another process may have been first
        }
        if (std::filesystem::exists(fresh)) sh(script + " remove " + quoted(fresh));
    }
    if (std::filesystem::exists(tmpl / "data" / "PG_VERSION")) {
        std::filesystem::create_directories(dir_, ec);
        sh("cp -a " + quoted(tmpl / "data") + " " + quoted(dir_ / "data"));
    }
    // Clearing out first leaves only the final start's output, which is parsed as the port.
    std::filesystem::remove(out, ec);
    const int rc = sh(script + " start " + quoted(dir_));
    std::string text = slurp(out);
    std::filesystem::remove(out, ec);
    if (rc != 0) {
        whyNot_ = "PostgreSQL test cluster not available: " + text;
        return;
    }
    // atoi reads leading digits, so "5433\n" gives 5433, while non-numeric text gives 0 and is
    // caught next.
    port_ = std::atoi(text.c_str());
    if (port_ <= 0) whyNot_ = "PostgreSQL test cluster printed no port: " + text;
}

PgCluster::~PgCluster() {
    const std::string cmd = "bash " + quoted(PG_CLUSTER_SCRIPT) + " remove " + quoted(dir_) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        // Nothing more to do in a destructor; the folder stays for a look.
    }
}

std::string PgCluster::uri(const std::string& database) const {
    return "postgres://postgres@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

void PgCluster::run(const std::string& database, const std::string& sql) {
    if (!available()) throw std::runtime_error(whyNot_);
    PGconn* c = PQconnectdb(uri(database).c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot connect to the test cluster: " + msg);
    }
    // An empty notice processor keeps server notices, such as those from "if exists", out of test
    // output.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    // The message is copied before PQfinish frees the connection that owns it.
    std::string msg = PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
        throw std::runtime_error("test cluster: " + msg + " in: " + sql.substr(0, 200));
}

std::string PgCluster::createDatabase(const std::string& name) {
    // "with (force)" ends other sessions on the database so the drop can succeed.
    run("postgres", "drop database if exists \"" + name + "\" with (force)");
    run("postgres", "create database \"" + name + "\"");
    return uri(name);
}

}  // namespace gwtest
