// Scalar functions the client calls inside its statements: stock balances and shop commission.
// All return a number, never NULL: the client compares the results with <= 0 and > 0.
#include "objects/Objects.h"

#include <sqlite3.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace objects {

namespace {

sqlite3_int64 intArg(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL ? 0 : sqlite3_value_int64(v); }

// Movements of the goods in the store, receipts plus and issues minus. Lines at or below the
// cut-off key are history already carried into an opening voucher.
const char* const kTotalSql =
    "SELECT ifnull(sum(k.iak_Sign * t.itr_Amount), 0) FROM _InvTranses t"
    " JOIN _InvArts ia ON ia.iart_ArtKey = t.itr_ArtKey"
    " JOIN _InvArtKinds k ON k.iak_Key = ia.iart_KindKey"
    " WHERE t.itr_MatKey = ?1 AND ia.iart_StockKey = ?2 AND t.itr_Key > ?3";

// Reserved: request lines marked reserved, not yet delivered by an issue, of proformas that are
// not cancelled.
const char* const kReservedSql =
    "SELECT ifnull(sum(p.iptr_Amount), 0) FROM _InvPreTranses p"
    " JOIN _InvPreArts a ON a.ipart_key = p.iptr_InvPreArtKey"
    " LEFT JOIN _Proformas pr ON pr.pr_key = a.ipart_PrKey"
    " WHERE p.iptr_MatKey = ?1 AND p.iptr_StockKey = ?2 AND p.iptr_Reserved = 1 AND p.iptr_Key > ?3"
    "   AND NOT EXISTS (SELECT 1 FROM _InvTranses t WHERE t.itr_InvPreTransKey = p.iptr_Key)"
    "   AND ifnull(pr.pr_OCNationalId2, '') <> '4'";

// Prepared on every call: a statement kept past the call would keep sqlite3_close from closing
// the connection.
bool sumQuery(sqlite3_context* ctx, const char* sql, sqlite3_int64 mat, sqlite3_int64 stock, sqlite3_int64 cutoff,
              double& out) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return false;
    }
    sqlite3_bind_int64(stmt, 1, mat);
    sqlite3_bind_int64(stmt, 2, stock);
    sqlite3_bind_int64(stmt, 3, cutoff);
    bool ok = sqlite3_step(stmt) == SQLITE_ROW;
    if (ok)
        out = sqlite3_column_double(stmt, 0);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_finalize(stmt);
    return ok;
}

// kind 0: firm (total - reserved), 1: total, 2: reserved; anything else 0.
void balance(sqlite3_context* ctx, sqlite3_value** argv, sqlite3_int64 itrKey, sqlite3_int64 iptrKey) {
    sqlite3_int64 mat = intArg(argv[0]), stock = intArg(argv[1]), kind = intArg(argv[2]);
    if (kind < 0 || kind > 2) {
        sqlite3_result_double(ctx, 0);
        return;
    }
    double total = 0, reserved = 0;
    if (kind != 2 && !sumQuery(ctx, kTotalSql, mat, stock, itrKey, total)) return;
    if (kind != 1 && !sumQuery(ctx, kReservedSql, mat, stock, iptrKey, reserved)) return;
    sqlite3_result_double(ctx, kind == 0 ? total - reserved : kind == 1 ? total : reserved);
}

void advMatBalance(sqlite3_context* ctx, int, sqlite3_value** argv) { balance(ctx, argv, intArg(argv[3]), intArg(argv[4])); }
void matBalance(sqlite3_context* ctx, int, sqlite3_value** argv) { balance(ctx, argv, 0, 0); }

// The step reached: the shop's row with the largest sales amount not above the net sales.
// kind 0: the rate as a fraction; kind 1: the commission in whole rials.
void commission(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_int64 kind = intArg(argv[0]), dept = intArg(argv[1]);
    if (sqlite3_value_type(argv[2]) == SQLITE_NULL || (kind != 0 && kind != 1)) {
        sqlite3_result_double(ctx, 0);
        return;
    }
    double net = sqlite3_value_double(argv[2]);
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "SELECT sale_Commission FROM sh_Commission WHERE dptkey = ?1 AND sale_amount <= ?2"
        " ORDER BY sale_amount DESC LIMIT 1";
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }
    sqlite3_bind_int64(stmt, 1, dept);
    sqlite3_bind_double(stmt, 2, net);
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_finalize(stmt);
        return;
    }
    double rate = rc == SQLITE_ROW ? sqlite3_column_double(stmt, 0) / 100.0 : 0.0;
    sqlite3_finalize(stmt);
    sqlite3_result_double(ctx, kind == 0 ? rate : std::round(net * rate));
}

void create(sqlite3* db, const char* name, int nargs, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    if (sqlite3_create_function_v2(db, name, nargs, SQLITE_UTF8, nullptr, fn, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot register ") + name + ": " + sqlite3_errmsg(db));
}

}  // namespace

void installFunctions(sqlite3* db) {
    create(db, "sh_getAdvMatBalance", 5, advMatBalance);
    create(db, "sh_getMatBalance", 3, matBalance);
    create(db, "sh_getCommission", 3, commission);
}

}  // namespace objects
