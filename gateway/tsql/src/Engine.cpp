// The engine: translation cache, batch interpreter and the SQLite functions the translation uses.
#include "tsql/Engine.h"

#include "Lexer.h"
#include "SqlFunctions.h"
#include "Translator.h"

#include <sqlite3.h>

#include <list>
#include <mutex>
#include <unordered_map>

namespace tsql {

using namespace detail;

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

namespace {

SqlType fromColType(ColType t) {
    switch (t) {
    case ColType::Int: return SqlType::Int;
    case ColType::Float: return SqlType::Float;
    case ColType::Text: return SqlType::Uni;
    case ColType::AnsiText: return SqlType::Ansi;
    case ColType::DateTime: return SqlType::DateTime;
    case ColType::Blob: return SqlType::Blob;
    case ColType::Null: return SqlType::Null;
    }
    return SqlType::Unknown;
}

[[noreturn]] void sqliteFail(sqlite3* db, int rc) {
    int ec = rc & 0xff;
    const char* cls = (ec == SQLITE_BUSY || ec == SQLITE_LOCKED) ? errclass::Busy
                      : ec == SQLITE_INTERRUPT                    ? errclass::Timeout
                      : ec == SQLITE_TOOBIG                       ? errclass::ResultTooLarge
                                                                  : errclass::Sql;
    throw Error(cls, sqlite3_errmsg(db));
}

struct Stmt3 {
    sqlite3_stmt* st = nullptr;
    ~Stmt3() { sqlite3_finalize(st); }
};

Value columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT: return sqlite3_column_double(st, c);
    case SQLITE_TEXT:
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, c);
        return Blob{std::string(p ? static_cast<const char*>(p) : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)))};
    }
    default: return std::monostate{};
    }
}

void bindValue(sqlite3_stmt* st, int i, const Value& v) {
    std::visit(
        [&](auto&& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) sqlite3_bind_null(st, i);
            else if constexpr (std::is_same_v<T, std::int64_t>) sqlite3_bind_int64(st, i, x);
            else if constexpr (std::is_same_v<T, double>) sqlite3_bind_double(st, i, x);
            else if constexpr (std::is_same_v<T, std::string>) sqlite3_bind_text(st, i, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
            else sqlite3_bind_blob(st, i, x.bytes.data(), static_cast<int>(x.bytes.size()), SQLITE_TRANSIENT);
        },
        v);
}

std::size_t valueBytes(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return s->size();
    if (auto b = std::get_if<Blob>(&v)) return b->bytes.size();
    return 8;
}

ColType storageType(const Value& v) {
    switch (v.index()) {
    case 1: return ColType::Int;
    case 2: return ColType::Float;
    case 3: return ColType::Text;
    case 4: return ColType::Blob;
    default: return ColType::Null;
    }
}

}  // namespace

struct Engine::Impl {
    std::map<std::string, Procedure> procs;

    std::mutex schemaMutex;
    std::shared_ptr<const Schema> schema = std::make_shared<Schema>();
    std::int64_t schemaVersion = -1;  // a fingerprint of sqlite_master
    std::unordered_map<std::string, SqlType> functions;
    std::unordered_map<std::string, std::string> rowKeys;

    std::size_t capacity;
    std::mutex cacheMutex;
    using Entry = std::pair<std::string, std::shared_ptr<const Program>>;
    std::list<Entry> lru;
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index;

    explicit Impl(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {}

    std::unordered_map<std::string, SqlType> functionsSnapshot() {
        std::lock_guard<std::mutex> g(schemaMutex);
        return functions;
    }

    std::shared_ptr<const Schema> currentSchema() {
        std::lock_guard<std::mutex> g(schemaMutex);
        return schema;
    }

    // Column types change only with the schema; they are read again when it changes. All worker
    // connections share one file, so the check is on the schema itself, not on the connection.
    void refreshSchema(sqlite3* db) {
        std::int64_t ver = -1;
        {
            Stmt3 s;
            const char* q = "select (select schema_version from pragma_schema_version) * 1000003 + count(*) * 7919 + total(length(sql)) "
                            "from sqlite_master";
            if (sqlite3_prepare_v2(db, q, -1, &s.st, nullptr) == SQLITE_OK && sqlite3_step(s.st) == SQLITE_ROW)
                ver = sqlite3_column_int64(s.st, 0);
        }
        {
            std::lock_guard<std::mutex> g(schemaMutex);
            if (ver == schemaVersion) return;
        }
        auto fresh = std::make_shared<Schema>();
        Stmt3 s;
        const char* q =
            "select p.name, p.type from sqlite_master m, pragma_table_info(m.name) p "
            "where m.type in ('table','view') and m.name not like 'sqlite_%'";
        if (sqlite3_prepare_v2(db, q, -1, &s.st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s.st) == SQLITE_ROW) {
                const char* n = reinterpret_cast<const char*>(sqlite3_column_text(s.st, 0));
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s.st, 1));
                if (!n || !t || !*t) continue;
                SqlType ty = typeFromDeclName(t).type;
                if (ty == SqlType::Unknown) continue;
                auto [it, inserted] = fresh->columns.emplace(lower(n), ty);
                if (!inserted && it->second != ty) {
                    SqlType a = it->second;
                    it->second = isStr(a) && isStr(ty) ? SqlType::Uni
                                 : isNumeric(a) && isNumeric(ty) ? SqlType::Float
                                                                 : SqlType::Unknown;
                }
            }
        }
        // Computed view columns: the view text says what SQLite does not declare (CAST(... AS money)).
        // Twice, so that a view over another view's computed column is typed too.
        std::vector<std::string> views;
        {
            Stmt3 v;
            if (sqlite3_prepare_v2(db, "select sql from sqlite_master where type = 'view' and sql is not null", -1, &v.st, nullptr) == SQLITE_OK)
                while (sqlite3_step(v.st) == SQLITE_ROW) views.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(v.st, 0)));
        }
        fresh->functions = functionsSnapshot();
        for (int pass = 0; pass < 2; ++pass)
            for (const std::string& v : views) inferViewColumns(v, *fresh);
        Stmt3 k;
        const char* idq =
            "select m.name from sqlite_master m, pragma_table_info(m.name) p where m.type = 'table' and p.pk > 0 "
            "group by m.name having count(*) = 1 and max(lower(p.type)) = 'integer'";
        if (sqlite3_prepare_v2(db, idq, -1, &k.st, nullptr) == SQLITE_OK)
            while (sqlite3_step(k.st) == SQLITE_ROW) fresh->identityTables.insert(lower(reinterpret_cast<const char*>(sqlite3_column_text(k.st, 0))));
        std::lock_guard<std::mutex> g(schemaMutex);
        fresh->functions = functions;
        fresh->rowKeys = rowKeys;
        schema = std::move(fresh);
        schemaVersion = ver;
    }

    // A sorted, row-limited read of a keyed view stays one step when SQLite answers its ORDER BY by
    // walking an index: the rows come in order and the scan stops at the limit. Decided once per
    // text, by the plan on this database.
    static bool sortsWithoutIndex(const std::string& sql, sqlite3* db) {
        Stmt3 s;
        const std::string q = "EXPLAIN QUERY PLAN " + sql;
        if (sqlite3_prepare_v2(db, q.c_str(), -1, &s.st, nullptr) != SQLITE_OK) return true;
        while (sqlite3_step(s.st) == SQLITE_ROW) {
            const char* detail = reinterpret_cast<const char*>(sqlite3_column_text(s.st, 3));
            if (sqlite3_column_int(s.st, 1) == 0 && detail &&
                std::string_view(detail) == "USE TEMP B-TREE FOR ORDER BY")
                return true;
        }
        return false;
    }
    static void chooseSortedReads(std::vector<Stmt>& stmts, sqlite3* db, bool& changed) {
        for (Stmt& st : stmts) {
            if (!st.sql.oneStepText.empty()) {
                if (!sortsWithoutIndex(st.sql.oneStepText, db)) st.sql.text = st.sql.oneStepText;
                st.sql.oneStepText.clear();
                changed = true;
            }
            chooseSortedReads(st.body, db, changed);
            chooseSortedReads(st.elseBody, db, changed);
        }
    }
    static std::shared_ptr<const Program> chooseSortedReads(std::shared_ptr<const Program> prog, sqlite3* db) {
        auto copy = std::make_shared<Program>(*prog);
        bool changed = false;
        chooseSortedReads(copy->stmts, db, changed);
        return changed ? copy : prog;
    }

    std::shared_ptr<const Program> program(std::string_view sql, sqlite3* db) {
        {
            std::lock_guard<std::mutex> g(cacheMutex);
            auto it = index.find(sql);
            if (it != index.end()) {
                lru.splice(lru.begin(), lru, it->second);
                return it->second->second;
            }
        }
        if (db) refreshSchema(db);
        auto schemaNow = currentSchema();
        auto prog = translateProgram(sql, schemaNow.get());
        if (db) prog = chooseSortedReads(prog, db);
        std::lock_guard<std::mutex> g(cacheMutex);
        auto it = index.find(sql);
        if (it != index.end()) return it->second->second;
        lru.emplace_front(std::string(sql), prog);
        index.emplace(std::string_view(lru.front().first), lru.begin());
        while (lru.size() > capacity) {
            index.erase(std::string_view(lru.back().first));
            lru.pop_back();
        }
        return prog;
    }
};

namespace {

// One execute() call: the variables of the batch and what it has produced so far.
class Run {
public:
    Run(sqlite3* db, const Params& params, const Limits& limits, const Program& prog,
        const std::map<std::string, Procedure>& procs, std::shared_ptr<const Schema> schema)
        : db_(db), limits_(limits), prog_(prog), procs_(procs), schema_(std::move(schema)) {
        for (const auto& [k, v] : params) {
            std::string key = lower(k);
            if (!key.empty() && key[0] == ':') key.erase(0, 1);
            params_[key] = &v;
        }
    }

    ExecResult out;

    void runList(const std::vector<detail::Stmt>& list) {
        for (const detail::Stmt& s : list) run(s);
    }

private:
    sqlite3* db_;
    const Limits& limits_;
    const Program& prog_;
    const std::map<std::string, Procedure>& procs_;
    std::unordered_map<std::string, const Value*> params_;
    std::shared_ptr<const Schema> schema_;
    std::map<std::string, Value> vars_;
    std::int64_t rowcount_ = 0;
    std::size_t resultBytes_ = 0;
    Value identity_;  // SCOPE_IDENTITY()

    const Value& param(const std::string& name) const {
        auto it = params_.find(name);
        if (it == params_.end()) throw Error(errclass::Sql, "no value given for parameter :" + name);
        return *it->second;
    }
    Value var(const std::string& name) const {
        auto it = vars_.find(name);
        return it == vars_.end() ? Value{} : it->second;
    }
    void assign(const std::string& name, const Value& v) {
        auto t = prog_.vars.find(name);
        vars_[name] = t == prog_.vars.end() ? v : coerce(v, t->second);
    }

    void prepare(Stmt3& s, const SqlUnit& u) {
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, u.text.c_str(), static_cast<int>(u.text.size()), &s.st, &tail);
        if (rc != SQLITE_OK) sqliteFail(db_, rc);
        if (!s.st) throw Error(errclass::Sql, "empty statement");
        // One unit is one statement; anything SQLite would leave over was not split by the translator.
        while (tail && (*tail == ' ' || *tail == '\n' || *tail == '\t' || *tail == '\r')) ++tail;
        if (tail && *tail) throw Error(errclass::Sql, std::string("unexpected text after a statement: ") + std::string(tail).substr(0, 40));
        int n = sqlite3_bind_parameter_count(s.st);
        for (int i = 1; i <= n; ++i) {
            const char* pn = sqlite3_bind_parameter_name(s.st, i);
            if (!pn) throw Error(errclass::Sql, "positional parameters are not supported");
            if (pn[0] == '@') {
                if (std::string_view(pn) == "@__rowcount") sqlite3_bind_int64(s.st, i, rowcount_);
                else if (std::string_view(pn) == "@__identity") bindValue(s.st, i, identity_);
                else bindValue(s.st, i, var(pn + 1));
            } else {
                bindValue(s.st, i, param(pn + 1));
            }
        }
    }

    int step(Stmt3& s) {
        int rc = sqlite3_step(s.st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) sqliteFail(db_, rc);
        return rc;
    }

    void runSql(const SqlUnit& u) {
        Stmt3 s;
        prepare(s, u);
        int ncol = sqlite3_column_count(s.st);
        auto changed = [&] {
            rowcount_ = sqlite3_changes(db_);
            out.rowsAffected += sqlite3_changes(db_);
            if (!u.insertTable.empty() && rowcount_ > 0 && schema_->identityTables.count(u.insertTable))
                identity_ = std::int64_t(sqlite3_last_insert_rowid(db_));
        };
        if (!u.returnsRows || ncol == 0) {
            while (step(s) == SQLITE_ROW) {}
            if (u.changesData) changed();
            else rowcount_ = sqlite3_changes(db_);
            return;
        }
        ResultSet rs;
        while (step(s) == SQLITE_ROW) {
            if (rs.rows.size() >= limits_.maxRows)
                throw Error(errclass::TooManyRows, "the result has more than " + std::to_string(limits_.maxRows) + " rows");
            std::vector<Value> row;
            row.reserve(static_cast<std::size_t>(ncol));
            for (int c = 0; c < ncol; ++c) {
                row.push_back(columnValue(s.st, c));
                resultBytes_ += valueBytes(row.back());
            }
            if (resultBytes_ > limits_.maxResultBytes)
                throw Error(errclass::ResultTooLarge, "the answer is too large");
            rs.rows.push_back(std::move(row));
        }
        rs.columns = columns(s.st, ncol, u.hints, rs.rows, *schema_);
        rowcount_ = static_cast<std::int64_t>(rs.rows.size());
        if (u.changesData) changed();  // INSERT ... OUTPUT
        out.results.push_back(std::move(rs));
    }

    // Result types: what the translation knows of computed columns, else the declared type, else
    // the storage class of the first value.
    static std::vector<Column> columns(sqlite3_stmt* st, int ncol, const std::vector<ColHint>& hints,
                                       const std::vector<std::vector<Value>>& rows, const Schema& schema) {
        std::vector<const ColHint*> byCol(static_cast<std::size_t>(ncol), nullptr);
        std::size_t stars = 0;
        for (const ColHint& h : hints) stars += h.star;
        if (stars == 0 && hints.size() == static_cast<std::size_t>(ncol)) {
            for (std::size_t c = 0; c < hints.size(); ++c) byCol[c] = &hints[c];
        } else if (stars > 0 && hints.size() - stars <= static_cast<std::size_t>(ncol)) {
            // Items before the first star and after the last one sit at known positions.
            std::size_t c = 0;
            for (std::size_t h = 0; h < hints.size() && !hints[h].star; ++h) byCol[c++] = &hints[h];
            c = static_cast<std::size_t>(ncol);
            for (std::size_t h = hints.size(); h-- > 0 && !hints[h].star;) byCol[--c] = &hints[h];
        }
        std::vector<Column> cols;
        for (int c = 0; c < ncol; ++c) {
            Column col;
            col.name = sqlite3_column_name(st, c);
            const ColHint* h = byCol[static_cast<std::size_t>(c)];
            // SQL Server names a column as the statement spells it; SQLite may use the declared spelling.
            if (h && !h->name.empty() && iequals(h->name, col.name)) col.name = h->name;
            const char* decl = sqlite3_column_decltype(st, c);
            SqlType declared = decl ? typeFromDeclName(decl).type : SqlType::Unknown;
            if (decl && declared == SqlType::Unknown) declared = SqlType::Uni;
            SqlType t = SqlType::Unknown;
            if (h && !h->colRef && h->type != SqlType::Unknown) t = h->type;
            else if (declared != SqlType::Unknown) t = declared;
            else if (h && h->type != SqlType::Unknown) t = h->type;
            else if (auto it = schema.columns.find(lower(col.name)); it != schema.columns.end()) t = it->second;
            if (t != SqlType::Unknown && t != SqlType::Null) {
                col.type = toColType(t);
            } else {
                col.type = ColType::Null;
                for (const auto& r : rows)
                    if (r[static_cast<std::size_t>(c)].index() != 0) { col.type = storageType(r[static_cast<std::size_t>(c)]); break; }
            }
            cols.push_back(std::move(col));
        }
        return cols;
    }

    Value value(const SqlUnit& u) {
        Stmt3 s;
        prepare(s, u);
        if (sqlite3_column_count(s.st) != 1)
            throw Error(errclass::Sql, "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.");
        Value v;
        if (step(s) == SQLITE_ROW) {
            v = columnValue(s.st, 0);
            if (step(s) == SQLITE_ROW) throw Error(errclass::Sql, "Subquery returned more than 1 value.");
        }
        return v;
    }

    void selectAssign(const detail::Stmt& st) {
        Stmt3 s;
        prepare(s, st.sql);
        std::int64_t n = 0;
        while (step(s) == SQLITE_ROW) {
            for (std::size_t c = 0; c < st.targets.size(); ++c) assign(st.targets[c], columnValue(s.st, static_cast<int>(c)));
            ++n;
        }
        rowcount_ = n;
    }

    void exec(const detail::Stmt& st) {
        auto it = procs_.find(st.proc);
        if (it == procs_.end()) throw Error(errclass::Sql, "Could not find stored procedure '" + st.proc + "'.");
        std::vector<Value> args;
        for (const ExecArg& a : st.args) {
            switch (a.kind) {
            case ExecArg::Literal: args.push_back(a.literal); break;
            case ExecArg::Var: args.push_back(var(a.name)); break;
            case ExecArg::Param: args.push_back(param(a.name)); break;
            }
        }
        ExecResult r = it->second(db_, args);
        for (auto& rs : r.results) out.results.push_back(std::move(rs));
        out.rowsAffected += r.rowsAffected;
        rowcount_ = r.rowsAffected;
    }

    void run(const detail::Stmt& s) {
        using K = detail::Stmt::Kind;
        switch (s.kind) {
        case K::Sql: runSql(s.sql); break;
        case K::Declare:
            vars_[s.targets[0]] = Value{};
            if (s.hasInit) assign(s.targets[0], value(s.sql));
            break;
        case K::SetVar: assign(s.targets[0], value(s.sql)); break;
        case K::SelectAssign: selectAssign(s); break;
        case K::If: {
            Value c = value(s.sql);
            bool yes = c.index() == 1 && std::get<std::int64_t>(c) != 0;
            runList(yes ? s.body : s.elseBody);
            break;
        }
        case K::Block: runList(s.body); break;
        case K::Exec: exec(s); break;
        case K::Raise: {
            Value m = value(s.sql);
            std::string msg = m.index() == 3 ? std::get<std::string>(m) : "error raised by the batch";
            throw Error(errclass::Sql, msg);
        }
        case K::NoOp: break;
        }
    }
};

}  // namespace

Engine::Engine(std::size_t cacheEntries) : impl_(std::make_unique<Impl>(cacheEntries)) {}
Engine::~Engine() = default;

void Engine::registerProcedure(const std::string& name, Procedure proc) {
    impl_->procs[lower(name)] = std::move(proc);
}

void Engine::declareFunction(const std::string& name, ColType resultType) {
    std::lock_guard<std::mutex> g(impl_->schemaMutex);
    impl_->functions[lower(name)] = fromColType(resultType);
    auto s = std::make_shared<Schema>(*impl_->schema);
    s->functions = impl_->functions;
    impl_->schema = std::move(s);
}

void Engine::declareRowKey(const std::string& view, const std::string& column) {
    std::lock_guard<std::mutex> g(impl_->schemaMutex);
    impl_->rowKeys[lower(view)] = column;
    auto s = std::make_shared<Schema>(*impl_->schema);
    s->rowKeys = impl_->rowKeys;
    impl_->schema = std::move(s);
}

void Engine::prepareConnection(sqlite3* db) const { registerSqlFunctions(db); }

std::string Engine::translate(std::string_view sql) const { return programText(*impl_->program(sql, nullptr)); }
std::string Engine::translate(std::string_view sql, sqlite3* db) const { return programText(*impl_->program(sql, db)); }
std::string Engine::translate(std::string_view sql, Dialect d) const {
    Schema s;
    s.dialect = d;
    return translateText(sql, s);
}

ExecResult Engine::execute(sqlite3* db, std::string_view sql, const Params& params, const Limits& limits) const {
    DeadlineScope deadline(limits.deadline);
    auto prog = impl_->program(sql, db);
    Run r(db, params, limits, *prog, impl_->procs, impl_->currentSchema());
    r.runList(prog->stmts);
    return std::move(r.out);
}

}  // namespace tsql
