// sqlgate: the SQL gateway of the shop client. See docs/gateway.md.
#include "gwserver/Backends.h"
#include "gwserver/Config.h"
#include "gwserver/Database.h"
#include "gwserver/Gateway.h"
#include "gwserver/Password.h"

#include "objects/Objects.h"
#include "vezured_version.h"

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDemoAccount = "ravok";
constexpr const char* kDemoPassword = "demo-only-ravok";

void usage(std::ostream& out) {
    out << "usage: sqlgate --data DIR [--demo [--scale N]] [--listen HOST:PORT] [--config FILE]\n"
           "       sqlgate --data DIR [--config FILE] --add-account NAME   (password on stdin)\n"
           "       sqlgate --version\n";
}

// Builds the demo database beside its final name and renames it into place, so a start that is
// interrupted never leaves a half-filled database behind.
void createDemoDatabase(const fs::path& file, int scale) {
    fs::path tmp = file;
    tmp += ".building";
    fs::remove(tmp);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + tmp.string());
    }
    try {
        sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; PRAGMA foreign_keys=ON;", nullptr,
                     nullptr, nullptr);
        objects::installFunctions(db);
        objects::createSchema(db);
        if (scale > 0)
            objects::generateScaleData(db, scale);
        else
            objects::loadDemoData(db);
    } catch (...) {
        sqlite3_close(db);
        fs::remove(tmp);
        throw;
    }
    if (sqlite3_close(db) != SQLITE_OK) throw std::runtime_error("cannot finish " + tmp.string());
    // It was written without syncs for speed; make it durable before it takes the real name.
    int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) throw std::runtime_error("cannot sync " + tmp.string());
    fs::rename(tmp, file);
}

// Every open connection is a descriptor; the usual soft limit of 1024 would refuse clients long
// before the configured caps do.
void raiseDescriptorLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
}

void addDemoAccount(const fs::path& configPath, gwserver::Config& cfg) {
    auto record = gwserver::hashPassword(kDemoPassword);
    gwserver::saveAccount(configPath, kDemoAccount, record);
    cfg.accounts[kDemoAccount] = record;
}

std::string readPassword() {
    std::string pw;
    std::getline(std::cin, pw);
    if (!pw.empty() && pw.back() == '\r') pw.pop_back();
    return pw;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> dataDir, configFile;
    std::optional<std::string> listen, addAccount;
    bool demo = false;
    int scale = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "sqlgate: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--version") {
            std::cout << "sqlgate " << VEZURED_VERSION << "\n";
            return 0;
        } else if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        } else if (a == "--data")
            dataDir = value();
        else if (a == "--config")
            configFile = value();
        else if (a == "--listen")
            listen = value();
        else if (a == "--add-account")
            addAccount = value();
        else if (a == "--demo")
            demo = true;
        else if (a == "--scale") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (*end || n <= 0 || n > 100000000) {
                std::cerr << "sqlgate: --scale needs a positive number\n";
                return 2;
            }
            scale = static_cast<int>(n);
        } else {
            std::cerr << "sqlgate: unknown argument " << a << "\n";
            usage(std::cerr);
            return 2;
        }
    }
    if (!dataDir) {
        usage(std::cerr);
        return 2;
    }
    if (scale && !demo) {
        std::cerr << "sqlgate: --scale needs --demo\n";
        return 2;
    }

    // Everything the gateway creates (database, its WAL and shared-memory files, configuration, log)
    // holds customer data or secrets: owner-only.
    ::umask(077);
    try {
        gwserver::Config cfg;
        cfg.dataDir = *dataDir;
        fs::create_directories(cfg.dataDir);
        fs::path configPath = configFile ? *configFile : cfg.dataDir / "sqlgate.conf";
        if (fs::exists(configPath))
            gwserver::loadConfigFile(configPath, cfg);
        else if (configFile)
            throw std::runtime_error("no configuration file " + configPath.string());

        if (addAccount) {
            if (addAccount->empty() || addAccount->find(':') != std::string::npos)
                throw std::runtime_error("an account name must be non-empty and without ':'");
            std::string pw = readPassword();
            if (pw.empty()) throw std::runtime_error("no password on stdin");
            gwserver::saveAccount(configPath, *addAccount, gwserver::hashPassword(pw));
            std::cout << "account " << *addAccount << " saved in " << configPath.string() << "\n";
            return 0;
        }
        if (listen && !gwserver::parseListen(*listen, cfg.host, cfg.port))
            throw std::runtime_error("--listen needs HOST:PORT");

        if (!cfg.usesSqlite()) {
            // The database lives on its server; it is opened (or refused) when the gateway starts.
            if (demo) {
                // As for the embedded file: the demo account only for a database this run filled.
                bool built = gwserver::buildPostgresDemo(cfg, scale);
                if (built && !cfg.accounts.count(kDemoAccount))
                    addDemoAccount(configPath, cfg);
                else if (!built)
                    std::cerr << "sqlgate: the PostgreSQL database already holds the server objects; the demo data "
                                 "is not loaded"
                              << (cfg.accounts.count(kDemoAccount) ? "" : " and the demo account is not added") << "\n";
            }
        } else if (demo) {
            // The published demo account goes only beside a database this run built from the demo
            // data, never into the configuration of a folder that holds another database.
            bool built = !fs::exists(cfg.databasePath());
            if (built) createDemoDatabase(cfg.databasePath(), scale);
            if (built && !cfg.accounts.count(kDemoAccount)) {
                addDemoAccount(configPath, cfg);
            } else if (!built && !cfg.accounts.count(kDemoAccount)) {
                std::cerr << "sqlgate: " << cfg.databasePath().string()
                          << " was not built by --demo now; the demo account is not added\n";
            }
        } else if (!fs::exists(cfg.databasePath())) {
            sqlite3_close(gwserver::openDatabase(cfg.databasePath(), true));
        }
        if (cfg.accounts.empty())
            std::cerr << "sqlgate: no accounts in " << configPath.string()
                      << "; every request will be refused (see --add-account)\n";

        // Signals are taken by one thread with sigwait, so no handler runs inside a worker.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::signal(SIGPIPE, SIG_IGN);

        raiseDescriptorLimit();
        gwserver::Gateway gateway(cfg);
        int port = gateway.bind();
        std::thread([&gateway, set] {
            int sig = 0;
            sigwait(&set, &sig);
            gateway.stop();
        }).detach();
        std::cout << "listening on " << cfg.host << ":" << port << std::endl;
        gateway.run();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "sqlgate: " << e.what() << "\n";
        return 1;
    }
}
