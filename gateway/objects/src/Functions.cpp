// Scalar functions the client calls inside its statements: stock balances and shop commission.
// All return a number, never NULL: the client compares the results with <= 0 and > 0.
#include "objects/Objects.h"

#include <sqlite3.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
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

// Bulk forms of the two sums: every goods item of one store, ordered so that each item's lines are
// added in the same order as by the single-item queries above (by line key).
const char* const kTotalBulkSql =
    "SELECT t.itr_MatKey, k.iak_Sign * t.itr_Amount FROM _InvArts ia"
    " JOIN _InvTranses t ON t.itr_ArtKey = ia.iart_ArtKey"
    " JOIN _InvArtKinds k ON k.iak_Key = ia.iart_KindKey"
    " WHERE ia.iart_StockKey = ?1 AND t.itr_Key > ?2 ORDER BY t.itr_MatKey, t.itr_Key";

const char* const kReservedBulkSql =
    "SELECT p.iptr_MatKey, p.iptr_Amount FROM _InvPreTranses p"
    " JOIN _InvPreArts a ON a.ipart_key = p.iptr_InvPreArtKey"
    " LEFT JOIN _Proformas pr ON pr.pr_key = a.ipart_PrKey"
    " WHERE p.iptr_StockKey = ?1 AND p.iptr_Reserved = 1 AND p.iptr_Key > ?2"
    "   AND NOT EXISTS (SELECT 1 FROM _InvTranses t WHERE t.itr_InvPreTransKey = p.iptr_Key)"
    "   AND ifnull(pr.pr_OCNationalId2, '') <> '4'"
    " ORDER BY p.iptr_MatKey, p.iptr_Key";

// Without cut-off keys the balances are those kept by the triggers of 46_stock.sql: a missing row
// is an item the store never had lines for.
const char* const kKeptSql = "SELECT total, reserved FROM sh_StockBalances WHERE stock = ?2 AND mat = ?1";
const char* const kKeptBulkSql = "SELECT mat, total, reserved FROM sh_StockBalances WHERE stock = ?1";

// After this many calls for one store within one statement (a stock report over a store rather
// than the few rows of a look-up), the balances of the whole store are read (or, with cut-off
// keys, summed) in one pass.
constexpr int kBulkAfterCalls = 1024;

struct Key {
    sqlite3_int64 mat = 0, stock = 0, itrKey = 0, iptrKey = 0;
    bool operator==(const Key&) const = default;
};

// What the balance functions keep for one connection while a statement runs: the prepared sums,
// the sums of the row asked last (the firm, total and reserved columns of one row ask for the same
// item), and, for a statement that reads a whole store, that store's balances. It lives from the
// first call in a statement to that statement's end: the statement's auxiliary data (a token per
// call site) is freed when the statement halts, and with the last token everything kept goes, so a
// prepared statement never outlives the caller's and no figure is read from an earlier statement.
struct Kept {
    sqlite3* db = nullptr;
    int tokens = 0;
    sqlite3_stmt* total = nullptr;
    sqlite3_stmt* reserved = nullptr;
    sqlite3_stmt* keptRow = nullptr;
    Key last;
    bool lastValid = false, lastHasTotal = false, lastHasReserved = false;
    double lastTotal = 0, lastReserved = 0;
    // Per store (and cut-off keys): the calls counted so far, then the whole store's balances.
    struct Store {
        int calls = 0;
        bool ready = false;
        std::unordered_map<sqlite3_int64, double> total, reserved;
    };
    std::map<std::tuple<sqlite3_int64, sqlite3_int64, sqlite3_int64>, Store> stores;

    void clear() {
        sqlite3_finalize(total);
        sqlite3_finalize(reserved);
        sqlite3_finalize(keptRow);
        total = reserved = keptRow = nullptr;
        lastValid = false;
        stores.clear();
    }
};

struct Token {
    Kept* kept;
};

void releaseToken(void* p) {
    auto* token = static_cast<Token*>(p);
    if (--token->kept->tokens == 0) token->kept->clear();
    delete token;
}

void destroyKept(Kept* kept) {
    kept->clear();
    delete kept;
}

void releaseShared(void* p) { delete static_cast<std::shared_ptr<Kept>*>(p); }

// Holds the kept state for the rest of the statement. The token hangs on the kind argument, which SQLite keeps
// across rows when it is a constant of the statement: the kind is written out in every statement the client
// sends, while the store is often a column (the stock report joins the stores). A kind that is not a constant
// gives the token back after the call, and nothing is kept.
constexpr int kTokenArg = 2;

void holdUntilStatementEnds(sqlite3_context* ctx, Kept& kept) {
    if (sqlite3_get_auxdata(ctx, kTokenArg)) return;
    ++kept.tokens;
    sqlite3_set_auxdata(ctx, kTokenArg, new Token{&kept}, releaseToken);  // may free it at once
}

bool runSum(sqlite3_context* ctx, sqlite3_stmt*& stmt, const char* sql, const Key& k, sqlite3_int64 cutoff,
            double& out) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    if (!stmt && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        stmt = nullptr;
        return false;
    }
    sqlite3_bind_int64(stmt, 1, k.mat);
    sqlite3_bind_int64(stmt, 2, k.stock);
    sqlite3_bind_int64(stmt, 3, cutoff);
    bool ok = sqlite3_step(stmt) == SQLITE_ROW;
    if (ok)
        out = sqlite3_column_double(stmt, 0);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_reset(stmt);
    return ok;
}

bool runBulk(sqlite3_context* ctx, const char* sql, sqlite3_int64 stock, sqlite3_int64 cutoff,
             std::unordered_map<sqlite3_int64, double>& out) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return false;
    }
    sqlite3_bind_int64(stmt, 1, stock);
    sqlite3_bind_int64(stmt, 2, cutoff);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        out[sqlite3_column_int64(stmt, 0)] += sqlite3_column_double(stmt, 1);
    if (rc != SQLITE_DONE) sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

bool readKeptRow(sqlite3_context* ctx, sqlite3_stmt*& stmt, const Key& k, double& total, double& reserved) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    if (!stmt && sqlite3_prepare_v3(db, kKeptSql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        stmt = nullptr;
        return false;
    }
    sqlite3_bind_int64(stmt, 1, k.mat);
    sqlite3_bind_int64(stmt, 2, k.stock);
    int rc = sqlite3_step(stmt);
    total = rc == SQLITE_ROW ? sqlite3_column_double(stmt, 0) : 0;
    reserved = rc == SQLITE_ROW ? sqlite3_column_double(stmt, 1) : 0;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_reset(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool readKeptStore(sqlite3_context* ctx, sqlite3_int64 stock, std::unordered_map<sqlite3_int64, double>& totals,
                   std::unordered_map<sqlite3_int64, double>& reserved) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, kKeptBulkSql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return false;
    }
    sqlite3_bind_int64(stmt, 1, stock);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        totals[sqlite3_column_int64(stmt, 0)] = sqlite3_column_double(stmt, 1);
        reserved[sqlite3_column_int64(stmt, 0)] = sqlite3_column_double(stmt, 2);
    }
    if (rc != SQLITE_DONE) sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// kind 0: firm (total - reserved), 1: total, 2: reserved; anything else 0.
void balance(sqlite3_context* ctx, sqlite3_value** argv, sqlite3_int64 itrKey, sqlite3_int64 iptrKey) {
    const Key k{intArg(argv[0]), intArg(argv[1]), itrKey, iptrKey};
    const sqlite3_int64 kind = intArg(argv[2]);
    if (kind < 0 || kind > 2) {
        sqlite3_result_double(ctx, 0);
        return;
    }
    Kept& kept = **static_cast<std::shared_ptr<Kept>*>(sqlite3_user_data(ctx));
    holdUntilStatementEnds(ctx, kept);
    const bool needTotal = kind != 2, needReserved = kind != 1;
    double total = 0, reserved = 0;

    Kept::Store* store = nullptr;
    if (kept.tokens > 0) {
        store = &kept.stores[{k.stock, k.itrKey, k.iptrKey}];
        if (!store->ready && ++store->calls >= kBulkAfterCalls) {
            if (k.itrKey == 0 && k.iptrKey == 0) {
                if (!readKeptStore(ctx, k.stock, store->total, store->reserved)) return;
            } else if (!runBulk(ctx, kTotalBulkSql, k.stock, k.itrKey, store->total) ||
                       !runBulk(ctx, kReservedBulkSql, k.stock, k.iptrKey, store->reserved)) {
                return;
            }
            store->ready = true;
        }
    }
    if (store && store->ready) {
        auto t = store->total.find(k.mat);
        auto r = store->reserved.find(k.mat);
        total = t == store->total.end() ? 0 : t->second;
        reserved = r == store->reserved.end() ? 0 : r->second;
    } else {
        const bool same = kept.tokens > 0 && kept.lastValid && kept.last == k;
        if (!same) {
            kept.last = k;
            kept.lastValid = kept.tokens > 0;
            kept.lastHasTotal = kept.lastHasReserved = false;
        }
        if (k.itrKey == 0 && k.iptrKey == 0 && !(kept.lastHasTotal && kept.lastHasReserved)) {
            if (!readKeptRow(ctx, kept.keptRow, k, kept.lastTotal, kept.lastReserved)) return;
            kept.lastHasTotal = kept.lastHasReserved = true;
        }
        if (needTotal) {
            if (kept.lastHasTotal) {
                total = kept.lastTotal;
            } else {
                if (!runSum(ctx, kept.total, kTotalSql, k, k.itrKey, total)) return;
                kept.lastTotal = total;
                kept.lastHasTotal = true;
            }
        }
        if (needReserved) {
            if (kept.lastHasReserved) {
                reserved = kept.lastReserved;
            } else {
                if (!runSum(ctx, kept.reserved, kReservedSql, k, k.iptrKey, reserved)) return;
                kept.lastReserved = reserved;
                kept.lastHasReserved = true;
            }
        }
        if (kept.tokens == 0) kept.clear();  // the token went at once: nothing outlives the call
    }
    sqlite3_result_double(ctx, kind == 0 ? total - reserved : kind == 1 ? total : reserved);
}

void advMatBalance(sqlite3_context* ctx, int, sqlite3_value** argv) {
    balance(ctx, argv, intArg(argv[3]), intArg(argv[4]));
}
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

void create(sqlite3* db, const char* name, int nargs, void (*fn)(sqlite3_context*, int, sqlite3_value**),
            void* data = nullptr, void (*destroy)(void*) = nullptr) {
    if (sqlite3_create_function_v2(db, name, nargs, SQLITE_UTF8, data, fn, nullptr, nullptr, destroy) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot register ") + name + ": " + sqlite3_errmsg(db));
}

}  // namespace

void installFunctions(sqlite3* db) {
    // Both balance functions share what they keep on this connection; the last one to go frees it.
    auto* kept = new Kept;
    kept->db = db;
    auto* shared = new std::shared_ptr<Kept>(kept, [](Kept* k) { destroyKept(k); });
    create(db, "sh_getAdvMatBalance", 5, advMatBalance, new std::shared_ptr<Kept>(*shared), releaseShared);
    create(db, "sh_getMatBalance", 3, matBalance, shared, releaseShared);
    create(db, "sh_getCommission", 3, commission);
}

}  // namespace objects
