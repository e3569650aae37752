// Placeholder engine: passes the text to SQLite unchanged. The translator replaces this.
#include "tsql/Engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace tsql {

const char* colTypeName(ColType t) {
    switch (t) {
    case ColType::Int: return "int";
    case ColType::Float: return "float";
    case ColType::Text: return "text";
    case ColType::AnsiText: return "ansitext";
    case ColType::DateTime: return "datetime";
    case ColType::Blob: return "blob";
    case ColType::Null: return "null";
    }
    return "null";
}

struct Engine::Impl {
    std::map<std::string, Procedure> procs;
};

Engine::Engine(std::size_t) : impl_(std::make_unique<Impl>()) {}
Engine::~Engine() = default;

void Engine::registerProcedure(const std::string& name, Procedure proc) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    impl_->procs[key] = std::move(proc);
}

void Engine::prepareConnection(sqlite3*) const {}

std::string Engine::translate(std::string_view sql) const { return std::string(sql); }

static ColType declType(const char* decl, int sqliteType) {
    std::string d = decl ? decl : "";
    std::transform(d.begin(), d.end(), d.begin(), [](unsigned char c) { return std::tolower(c); });
    if (d.find("nvarchar") != std::string::npos || d.find("nchar") != std::string::npos || d.find("ntext") != std::string::npos)
        return ColType::Text;
    if (d.find("char") != std::string::npos) return ColType::AnsiText;
    if (d.find("date") != std::string::npos) return ColType::DateTime;
    if (d.find("int") != std::string::npos) return ColType::Int;
    if (d.find("float") != std::string::npos || d.find("real") != std::string::npos || d.find("money") != std::string::npos)
        return ColType::Float;
    if (d.find("blob") != std::string::npos || d.find("binary") != std::string::npos) return ColType::Blob;
    if (!d.empty()) return ColType::Text;
    switch (sqliteType) {
    case SQLITE_INTEGER: return ColType::Int;
    case SQLITE_FLOAT: return ColType::Float;
    case SQLITE_TEXT: return ColType::Text;
    case SQLITE_BLOB: return ColType::Blob;
    default: return ColType::Null;
    }
}

ExecResult Engine::execute(sqlite3* db, std::string_view sql, const Params& params, const Limits& limits) const {
    ExecResult out;
    std::string text(sql);
    const char* tail = text.c_str();
    while (tail && *tail) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &st, &tail) != SQLITE_OK) throw Error(errclass::Sql, sqlite3_errmsg(db));
        if (!st) continue;
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
            const char* pn = sqlite3_bind_parameter_name(st, i);
            if (!pn) continue;
            auto it = params.find(pn + 1);
            if (it == params.end()) continue;
            std::visit([&](auto&& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) sqlite3_bind_null(st, i);
                else if constexpr (std::is_same_v<T, std::int64_t>) sqlite3_bind_int64(st, i, v);
                else if constexpr (std::is_same_v<T, double>) sqlite3_bind_double(st, i, v);
                else if constexpr (std::is_same_v<T, std::string>) sqlite3_bind_text(st, i, v.data(), (int)v.size(), SQLITE_TRANSIENT);
                else sqlite3_bind_blob(st, i, v.bytes.data(), (int)v.bytes.size(), SQLITE_TRANSIENT);
            }, it->second);
        }
        int ncol = sqlite3_column_count(st);
        ResultSet rs;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (rs.rows.size() >= limits.maxRows) { sqlite3_finalize(st); throw Error(errclass::TooManyRows, "too many rows"); }
            std::vector<Value> row;
            for (int c = 0; c < ncol; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.emplace_back(std::int64_t(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT: row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c))); break;
                case SQLITE_BLOB: row.emplace_back(Blob{std::string(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c))}); break;
                default: row.emplace_back(std::monostate{});
                }
            }
            if (rs.columns.empty())
                for (int c = 0; c < ncol; ++c) rs.columns.push_back({sqlite3_column_name(st, c), declType(sqlite3_column_decltype(st, c), sqlite3_column_type(st, c))});
            rs.rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) { std::string m = sqlite3_errmsg(db); sqlite3_finalize(st); throw Error(errclass::Sql, m); }
        if (ncol > 0) {
            if (rs.columns.empty())
                for (int c = 0; c < ncol; ++c) rs.columns.push_back({sqlite3_column_name(st, c), declType(sqlite3_column_decltype(st, c), SQLITE_NULL)});
            out.results.push_back(std::move(rs));
        } else {
            out.rowsAffected += sqlite3_changes(db);
        }
        sqlite3_finalize(st);
    }
    return out;
}

}  // namespace tsql
