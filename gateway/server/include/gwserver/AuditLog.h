#pragma once
// One line per request, appended to a file in the data directory and/or written to stderr:
//   2026-12-13T09:41:07.512Z status=200 ms=1.84 peer=127.0.0.1 client="UserID=0" user="12" account=ravok
//     path=/Ravok/execute rows=3 affected=1 sql="update ..." params="p1:int,p2:text(12)" error="..."
// `sql` and `params` appear for texts that write, and for reads when the read trace is on (the
// caller fills `sql` then). Parameter values, passwords and the Authorization header are never written.

#include "tsql/Engine.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace gwserver {

struct AuditEntry {
    int status = 0;
    double ms = 0;
    std::string peer, clientId, userCode, account, path;
    std::size_t rows = 0;
    std::int64_t affected = 0;
    bool wrote = false;
    std::string sql;  // written when `wrote` or when not empty
    const tsql::Params* params = nullptr;
    std::string error;
};

class AuditLog {
public:
    // An empty path writes no file.
    AuditLog(const std::filesystem::path& file, bool toStderr);
    ~AuditLog();
    AuditLog(const AuditLog&) = delete;
    AuditLog& operator=(const AuditLog&) = delete;

    void write(const AuditEntry& e);

    // "p1:int,p2:text(12),p3:blob(2048),p4:null"
    static std::string summariseParams(const tsql::Params& params);
    // key="value" with quotes, backslashes and control characters escaped, cut after `max` bytes.
    static void appendQuoted(std::string& out, std::string_view value, std::size_t max);

private:
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool toStderr_;
};

}  // namespace gwserver
