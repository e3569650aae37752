// The engine: translation caches (one per dialect) and the batch interpreter over a Connection.
#include "tsql/Engine.h"

#include "tsql/Backend.h"

#include "Lexer.h"
#include "SqlFunctions.h"
#include "Translator.h"

#include <exception>
#include <list>
#include <mutex>
#include <unordered_map>

namespace tsql {

using namespace detail;

// The return after the switch answers a value outside the listed enumerators, for which no case
// matches.
const char* colTypeName(ColType t) {
    switch (t) {
    case ColType::Int:
        return "int";
    case ColType::Float:
        return "float";
    case ColType::Text:
        return "text";
    case ColType::AnsiText:
        return "ansitext";
    case ColType::DateTime:
        return "datetime";
    case ColType::Blob:
        return "blob";
    case ColType::Null:
        return "null";
    }
    return "null";
}

namespace {

// Maps a declared function's wire type to the translator's type: Text becomes Uni and AnsiText
// becomes Ansi, so the two kinds of text stay apart in typing.
SqlType fromColType(ColType t) {
    switch (t) {
    case ColType::Int:
        return SqlType::Int;
    case ColType::Float:
        return SqlType::Float;
    case ColType::Text:
        return SqlType::Uni;
    case ColType::AnsiText:
        return SqlType::Ansi;
    case ColType::DateTime:
        return SqlType::DateTime;
    case ColType::Blob:
        return SqlType::Blob;
    case ColType::Null:
        return SqlType::Null;
    }
    return SqlType::Unknown;
}

// Example: a row holding an integer and the text "abc" adds 8 + 3 = 11 bytes toward the result
// budget.
std::size_t valueBytes(const Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return s->size();
    if (auto b = std::get_if<Blob>(&v)) return b->bytes.size();
    return 8;
}

// Reads the variant's index, so it depends on the order of Value's alternatives: 1 int64, 2
// double, 3 text, 4 Blob, and 0 (NULL) falls to Null.
ColType storageType(const Value& v) {
    switch (v.index()) {
    case 1:
        return ColType::Int;
    case 2:
        return ColType::Float;
    case 3:
        return ColType::Text;
    case 4:
        return ColType::Blob;
    default:
        return ColType::Null;
    }
}

// One row the engine computed itself (SqlUnit::local), read as a statement's result.
class LocalRow : public Statement {
public:
    // Serves one computed row through the Statement interface, so runSql and value() read it like
    // a database result; it has no parameters, so prepare()'s binding loop does nothing for it.
    LocalRow(std::vector<Value> values, std::vector<std::string> names)
        : values_(std::move(values)), names_(std::move(names)) {}
    int parameterCount() const override { return 0; }
    std::string parameterName(int) const override { return {}; }
    void bind(int, const Value&) override {}
    // row_ starts at -1, so the first step makes it 0 and answers true; the next makes it 1 and
    // answers false, ending the result.
    bool step() override { return ++row_ == 0; }
    void reset() override { row_ = -1; }
    int columnCount() const override { return static_cast<int>(values_.size()); }
    std::string columnName(int c) const override { return names_[static_cast<std::size_t>(c)]; }
    std::string columnDeclType(int) const override { return {}; }
    // Once the row has been passed, every column reads as NULL.
    Value column(int c) const override { return row_ == 0 ? values_[static_cast<std::size_t>(c)] : Value{}; }
    std::int64_t changes() const override { return 0; }

private:
    std::vector<Value> values_;
    std::vector<std::string> names_;
    int row_ = -1;
};

}  // namespace

struct Engine::Impl {
    static constexpr std::size_t kDialects = 2;
    // Sqlite uses slot 0 and every other dialect slot 1; schema, schemaVersion and caches are all
    // indexed this way.
    static std::size_t slot(Dialect d) { return d == Dialect::Sqlite ? 0 : 1; }

    // Keys are lower-cased by registerProcedure; no mutex guards this map.
    std::map<std::string, Procedure> procs;

    // One translator schema per dialect: the column types of that kind of database.
    std::mutex schemaMutex;
    // Each schema is replaced whole and never changed in place, so a reader holding the previous
    // pointer keeps a consistent schema after a swap.
    std::shared_ptr<const Schema> schema[kDialects];
    std::int64_t schemaVersion[kDialects] = {-1, -1};  // Catalog::version it was read at
    // The declarations made through Engine, guarded by schemaMutex; redeclare and refreshSchema
    // copy all four into every new schema.
    std::unordered_map<std::string, SqlType> functions;
    std::unordered_map<std::string, std::string> rowKeys;
    std::unordered_map<std::string, Schema::Kept> kept;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sortExpressions;

    // Translated programs by text, one cache per dialect (a lookup copies nothing).
    struct Cache {
        std::mutex mutex;
        using Entry = std::pair<std::string, std::shared_ptr<const Program>>;
        // Front is the most recently used entry; eviction takes from the back.
        std::list<Entry> lru;
        // Keys are views into the strings held by the list entries, not into callers' text; splice
        // moves no node, so a view stays valid until its entry is popped.
        std::unordered_map<std::string_view, std::list<Entry>::iterator> index;
    };
    std::size_t capacity;
    Cache caches[kDialects];

    // A capacity of zero becomes one, so a new translation stays cached at least until the next
    // one arrives.
    explicit Impl(std::size_t cap) : capacity(cap == 0 ? 1 : cap) {
        // Each dialect starts with an empty schema that knows only its dialect, so translate()
        // without a database works before any catalog has been read.
        for (Dialect d : {Dialect::Sqlite, Dialect::Postgres}) {
            auto s = std::make_shared<Schema>();
            s->dialect = d;
            schema[slot(d)] = std::move(s);
        }
    }

    // A copy taken under the lock, so view inference can run without holding it.
    std::unordered_map<std::string, SqlType> functionsSnapshot() {
        std::lock_guard<std::mutex> g(schemaMutex);
        return functions;
    }

    std::shared_ptr<const Schema> currentSchema(Dialect d) {
        std::lock_guard<std::mutex> g(schemaMutex);
        return schema[slot(d)];
    }

    // After declareFunction / declareRowKey: every dialect's schema gets the new declarations.
    void redeclare() {
        for (auto& s : schema) {
            auto copy = std::make_shared<Schema>(*s);
            copy->functions = functions;
            copy->rowKeys = rowKeys;
            copy->kept = kept;
            copy->sortExpressions = sortExpressions;
            s = std::move(copy);
        }
    }

    // Column types change only with the schema; they are read again when it changes. All worker
    // connections of a dialect share one database, so the check is on the schema itself, not on
    // the connection.
    void refreshSchema(Connection& db) {
        const Dialect d = db.dialect();
        std::int64_t known;
        {
            std::lock_guard<std::mutex> g(schemaMutex);
            known = schemaVersion[slot(d)];
        }
        Catalog cat = db.catalog(known);
        // An unchanged version means the cached column types still hold, and nothing is rebuilt.
        if (cat.version == known) return;
        auto fresh = std::make_shared<Schema>();
        fresh->dialect = d;
        // Columns without a declared type are skipped here; view inference below types them.
        for (const CatalogColumn& c : cat.columns)
            if (!c.declType.empty()) addColumn(*fresh, c.relation, c.column, c.declType);
        // Computed view columns: the view text says what the database does not declare
        // (CAST(... AS money)). Twice, so that a view over another view's computed column is typed too.
        fresh->functions = functionsSnapshot();
        // Example: view B selects a computed column of view A, and B's text comes first. The first
        // pass cannot type B's column; the second pass finds A's column typed and types B's.
        for (int pass = 0; pass < 2; ++pass)
            for (const std::string& v : cat.viewTexts) inferViewColumns(v, *fresh);
        // Stored lower-case; changedBy looks tables up here before asking for a new key.
        for (const std::string& t : cat.identityTables) fresh->identityTables.insert(lower(t));
        std::lock_guard<std::mutex> g(schemaMutex);
        fresh->functions = functions;
        fresh->rowKeys = rowKeys;
        fresh->kept = kept;
        fresh->sortExpressions = sortExpressions;
        // Schema and version are stored under one lock, so no reader sees the new version with the
        // old column types.
        schema[slot(d)] = std::move(fresh);
        schemaVersion[slot(d)] = cat.version;
    }

    // A sorted, row-limited read of a keyed view stays one step when the database answers its
    // ORDER BY by walking an index: the rows come in order and the scan stops at the limit.
    // Decided once per text, by the plan on this database.
    static void chooseSortedReads(std::vector<Stmt>& stmts, Connection& db, bool& changed) {
        for (Stmt& st : stmts) {
            if (!st.sql.oneStepText.empty()) {
                if (!db.sortsWithoutIndex(st.sql.oneStepText)) st.sql.text = st.sql.oneStepText;
                st.sql.oneStepText.clear();
                changed = true;
            }
            chooseSortedReads(st.body, db, changed);
            chooseSortedReads(st.elseBody, db, changed);
        }
    }
    // The copy is returned only when something was decided; otherwise the shared original is kept.
    static std::shared_ptr<const Program> chooseSortedReads(std::shared_ptr<const Program> prog, Connection& db) {
        auto copy = std::make_shared<Program>(*prog);
        bool changed = false;
        chooseSortedReads(copy->stmts, db, changed);
        return changed ? copy : prog;
    }

    // A hit under the lock moves the entry to the front and returns it. On a miss, translation
    // runs without the lock; if another thread cached the same text meanwhile, its program is
    // returned and this one is dropped. Without a connection, the schema is not refreshed and no
    // sorted read is decided.
    std::shared_ptr<const Program> program(std::string_view sql, Dialect d, Connection* db) {
        Cache& cache = caches[slot(d)];
        {
            std::lock_guard<std::mutex> g(cache.mutex);
            auto it = cache.index.find(sql);
            if (it != cache.index.end()) {
                cache.lru.splice(cache.lru.begin(), cache.lru, it->second);
                return it->second->second;
            }
        }
        if (db) refreshSchema(*db);
        auto schemaNow = currentSchema(d);
        // Throws Error for text outside the subset; nothing is cached then.
        auto prog = translateProgram(sql, schemaNow.get());
        if (db) prog = chooseSortedReads(prog, *db);
        std::lock_guard<std::mutex> g(cache.mutex);
        auto it = cache.index.find(sql);
        if (it != cache.index.end()) return it->second->second;
        cache.lru.emplace_front(std::string(sql), prog);
        // The key views the string owned by the new list entry, because the caller's sql may not
        // outlive the call.
        cache.index.emplace(std::string_view(cache.lru.front().first), cache.lru.begin());
        // The index entry is erased before pop_back, while the string its key views is still
        // alive.
        while (cache.lru.size() > capacity) {
            cache.index.erase(std::string_view(cache.lru.back().first));
            cache.lru.pop_back();
        }
        return prog;
    }
};

namespace {

// One execute() call: the variables of the batch and what it has produced so far.
class Run {
public:
    // Parameter names are lower-cased and lose one leading ':'. The map stores pointers into the
    // caller's Params, which stays alive for the whole execute().
    Run(Connection& db, const Params& params, const Limits& limits, const Program& prog,
        const std::map<std::string, Procedure>& procs, std::shared_ptr<const Schema> schema)
        : db_(db), limits_(limits), prog_(prog), procs_(procs), schema_(std::move(schema)) {
        for (const auto& [k, v] : params) {
            std::string key = lower(k);
            if (!key.empty() && key[0] == ':') key.erase(0, 1);
            params_[key] = &v;
        }
    }

    ExecResult out;

    // When the backend sends statements together, a run of consecutive changesOnly statements is
    // collected. The first may read @@ROWCOUNT or the new key, because its binding happens after
    // all earlier statements ran; later ones may not. Example: INSERT; UPDATE; SELECT @@ROWCOUNT
    // runs the first two together, then the SELECT alone. A run of one goes through run().
    void runList(const std::vector<detail::Stmt>& list) {
        for (std::size_t i = 0; i < list.size();) {
            std::size_t n = 0;
            if (together_)
                while (i + n < list.size() && changesOnly(list[i + n]) && (n == 0 || !readsLastChange(list[i + n].sql)))
                    ++n;
            if (n < 2) {
                run(list[i++]);
            } else {
                runTogether(list, i, n);
                i += n;
            }
        }
    }

private:
    Connection& db_;
    const Limits& limits_;
    const Program& prog_;
    const std::map<std::string, Procedure>& procs_;
    std::unordered_map<std::string, const Value*> params_;
    std::shared_ptr<const Schema> schema_;
    std::map<std::string, Value> vars_;
    // Initialised from db_, which is declared earlier, so the member order must stay as it is; the
    // empty list only asks whether the backend batches.
    const bool together_ = db_.stepTogether({});  // the backend sends statements together
    std::int64_t rowcount_ = 0;
    std::size_t resultBytes_ = 0;
    Value identity_;  // SCOPE_IDENTITY()

    // A parameter the text names but the client did not send fails the statement with Error(sql).
    const Value& param(const std::string& name) const {
        auto it = params_.find(name);
        if (it == params_.end()) throw Error(errclass::Sql, "no value given for parameter :" + name);
        return *it->second;
    }
    // An undeclared or unset variable reads as NULL.
    Value var(const std::string& name) const {
        auto it = vars_.find(name);
        return it == vars_.end() ? Value{} : it->second;
    }
    // Values of declared variables are coerced to the declared type; others are stored as they
    // come.
    void assign(const std::string& name, const Value& v) {
        auto t = prog_.vars.find(name);
        vars_[name] = t == prog_.vars.end() ? v : coerce(v, t->second);
    }

    // The row of a SqlUnit::local select, or null where the database must answer: a result item
    // without an alias (each database names it its own way) or a sum that leaves 64 bits (the
    // database's overflow error).
    std::unique_ptr<Statement> local(const SqlUnit& u, bool named) const {
        if (u.local.empty()) return nullptr;
        std::vector<Value> values;
        std::vector<std::string> names;
        for (const LocalItem& item : u.local) {
            if (named && item.name.empty()) return nullptr;
            Value v;
            std::int64_t sum = 0;
            for (const LocalTerm& t : item.terms) {
                switch (t.kind) {
                case LocalTerm::Var:
                    v = var(t.var);
                    break;
                case LocalTerm::Identity:
                    v = identity_;
                    break;
                case LocalTerm::RowCount:
                    v = rowcount_;
                    break;
                case LocalTerm::Constant:
                    v = t.constant;
                    break;
                }
                if (item.terms.size() == 1 && !t.minus) break;  // a variable as it is, of any type
                if (v.index() == 0) break;                      // NULL in a sum: NULL
                if (v.index() != 1) return nullptr;
                const std::int64_t x = std::get<std::int64_t>(v);
                if (t.minus ? __builtin_sub_overflow(sum, x, &sum) : __builtin_add_overflow(sum, x, &sum))
                    return nullptr;
                v = sum;
            }
            values.push_back(std::move(v));
            names.push_back(item.name);
        }
        return std::make_unique<LocalRow>(std::move(values), std::move(names));
    }

    // Binds each parameter by the name the backend reports. @__rowcount and @__identity get the
    // interpreter's values, other @ names the batch's variables (NULL when unset), and the rest
    // the client's parameters after dropping the prefix. A positional `?N` has an empty name and
    // is refused.
    std::unique_ptr<Statement> prepare(const SqlUnit& u, bool named = false, bool toRun = false) {
        if (auto row = local(u, named)) return row;
        auto s = toRun ? db_.prepareToRun(u.text) : db_.prepare(u.text);
        int n = s->parameterCount();
        for (int i = 1; i <= n; ++i) {
            const std::string pn = s->parameterName(i);
            if (pn.empty()) throw Error(errclass::Sql, "positional parameters are not supported");
            if (pn[0] == '@') {
                if (pn == "@__rowcount")
                    s->bind(i, rowcount_);
                else if (pn == "@__identity")
                    s->bind(i, identity_);
                else
                    s->bind(i, var(pn.substr(1)));
            } else {
                s->bind(i, param(pn.substr(1)));
            }
        }
        return s;
    }

    // After a statement that changed data: @@ROWCOUNT, the rows affected and the new key.
    void changedBy(const SqlUnit& u, const Statement& s) {
        rowcount_ = s.changes();
        out.rowsAffected += rowcount_;
        if (!u.insertTable.empty() && rowcount_ > 0 && schema_->identityTables.count(u.insertTable)) {
            auto id = db_.lastIdentity(u.insertTable);
            identity_ = id ? Value(*id) : Value{};
        }
    }

    // Statements that change data and answer no rows, back to back, where none after the first
    // reads @@ROWCOUNT or the new key: nothing in the batch waits for one of them before the next
    // starts, so the database may get them together. They still run in order and stop at the
    // first error; a value missing for one of them fails the batch after those before it ran.
    static bool changesOnly(const detail::Stmt& s) {
        return s.kind == detail::Stmt::Kind::Sql && s.sql.changesData && !s.sql.returnsRows && !s.sql.aheadOfNext &&
               s.sql.local.empty();
    }
    // A plain text search: any mention of either name keeps the statement out of the middle of a
    // run.
    static bool readsLastChange(const SqlUnit& u) {
        return u.text.find("@__rowcount") != std::string::npos || u.text.find("@__identity") != std::string::npos;
    }
    // Statements are prepared in order; the first uses prepare() and the later ones
    // prepareToRun(), since they run next. If one fails to prepare, those before it still run and
    // are counted, and then its error is rethrown. When the backend declines to batch, each
    // statement is stepped to its end in order. Counting in order leaves @@ROWCOUNT at the last
    // statement's changes.
    void runTogether(const std::vector<detail::Stmt>& list, std::size_t at, std::size_t n) {
        std::vector<std::unique_ptr<Statement>> sts;
        std::exception_ptr missing;
        for (std::size_t k = 0; k < n; ++k) {
            try {
                sts.push_back(prepare(list[at + k].sql, false, k > 0));
            } catch (const Error&) {
                missing = std::current_exception();
                break;
            }
        }
        std::vector<Statement*> ptrs;
        for (auto& s : sts) ptrs.push_back(s.get());
        if (!ptrs.empty() && !db_.stepTogether(ptrs))
            for (Statement* s : ptrs)
                while (s->step()) {
                }
        for (std::size_t k = 0; k < sts.size(); ++k) changedBy(list[at + k].sql, *sts[k]);
        if (missing) std::rethrow_exception(missing);
    }

    // Statements that answer no columns are stepped to the end. One that changes no data still
    // sets @@ROWCOUNT from changes().
    void runSql(const SqlUnit& u) {
        auto s = prepare(u, true);
        int ncol = s->columnCount();
        auto changed = [&] { changedBy(u, *s); };
        if (!u.returnsRows || ncol == 0) {
            while (s->step()) {
            }
            if (u.changesData)
                changed();
            else
                rowcount_ = s->changes();
            return;
        }
        ResultSet rs;
        while (s->step()) {
            // Checked before a row is added: with maxRows 1000, the 1001st row fails the
            // statement.
            if (rs.rows.size() >= limits_.maxRows)
                throw Error(errclass::TooManyRows,
                            "the result has more than " + std::to_string(limits_.maxRows) + " rows");
            std::vector<Value> row;
            row.reserve(static_cast<std::size_t>(ncol));
            for (int c = 0; c < ncol; ++c) {
                row.push_back(s->column(c));
                // resultBytes_ adds up over every result set of this run, not only this one.
                resultBytes_ += valueBytes(row.back());
            }
            if (resultBytes_ > limits_.maxResultBytes) throw Error(errclass::ResultTooLarge, "the answer is too large");
            rs.rows.push_back(std::move(row));
        }
        // Typed only after all rows are read, because the last fallback looks at the values.
        rs.columns = columns(*s, ncol, u.hints, rs.rows, *schema_);
        rowcount_ = static_cast<std::int64_t>(rs.rows.size());
        if (u.changesData) changed();  // INSERT ... OUTPUT
        out.results.push_back(std::move(rs));
    }

    // Result types: what the translation knows of computed columns, else the declared type, else
    // the storage class of the first value.
    static std::vector<Column> columns(const Statement& st, int ncol, const std::vector<ColHint>& hints,
                                       const std::vector<std::vector<Value>>& rows, const Schema& schema) {
        std::vector<const ColHint*> byCol(static_cast<std::size_t>(ncol), nullptr);
        std::size_t stars = 0;
        for (const ColHint& h : hints) stars += h.star;
        // The guard on the star branch keeps both index walks inside ncol.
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
            col.name = st.columnName(c);
            const ColHint* h = byCol[static_cast<std::size_t>(c)];
            // SQL Server names a column as the statement spells it; a database may use the declared spelling.
            if (h && !h->name.empty() && iequals(h->name, col.name)) col.name = h->name;
            const std::string decl = st.columnDeclType(c);
            SqlType declared = decl.empty() ? SqlType::Unknown : typeFromDeclName(decl).type;
            if (!decl.empty() && declared == SqlType::Unknown) declared = SqlType::Uni;
            SqlType t = SqlType::Unknown;
            if (h && !h->colRef && h->type != SqlType::Unknown)
                t = h->type;
            else if (declared != SqlType::Unknown)
                t = declared;
            else if (h && h->type != SqlType::Unknown)
                t = h->type;
            else if (auto it = schema.columns.find(lower(col.name)); it != schema.columns.end())
                t = it->second;
            if (t != SqlType::Unknown && t != SqlType::Null) {
                col.type = toColType(t);
            } else {
                col.type = ColType::Null;
                for (const auto& r : rows)
                    if (r[static_cast<std::size_t>(c)].index() != 0) {
                        col.type = storageType(r[static_cast<std::size_t>(c)]);
                        break;
                    }
            }
            cols.push_back(std::move(col));
        }
        return cols;
    }

    // Passes named = false, so unaliased computed items are still answered locally. An empty
    // result gives NULL, and a second row fails like a subquery with more than one value.
    Value value(const SqlUnit& u) {
        auto s = prepare(u);
        if (s->columnCount() != 1)
            throw Error(
                errclass::Sql,
                "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS.");
        Value v;
        if (s->step()) {
            v = s->column(0);
            if (s->step()) throw Error(errclass::Sql, "Subquery returned more than 1 value.");
        }
        return v;
    }

    // Column c goes to target c. With several rows the last row's values remain; with none the
    // variables keep their previous values.
    void selectAssign(const detail::Stmt& st) {
        auto s = prepare(st.sql);
        std::int64_t n = 0;
        while (s->step()) {
            for (std::size_t c = 0; c < st.targets.size(); ++c) assign(st.targets[c], s->column(static_cast<int>(c)));
            ++n;
        }
        rowcount_ = n;
    }

    // Arguments are evaluated in order before the call. The procedure's result sets are appended
    // after those already produced, and its rowsAffected becomes @@ROWCOUNT.
    void exec(const detail::Stmt& st) {
        auto it = procs_.find(st.proc);
        if (it == procs_.end()) throw Error(errclass::Sql, "Could not find stored procedure '" + st.proc + "'.");
        std::vector<Value> args;
        for (const ExecArg& a : st.args) {
            switch (a.kind) {
            case ExecArg::Literal:
                args.push_back(a.literal);
                break;
            case ExecArg::Var:
                args.push_back(var(a.name));
                break;
            case ExecArg::Param:
                args.push_back(param(a.name));
                break;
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
        case K::Sql:
            // Such a statement is handed to the backend to travel with the next one, so its own
            // change count is never read; @@ROWCOUNT becomes 0.
            if (s.sql.aheadOfNext) {
                db_.execWithNext(s.sql.text);
                rowcount_ = 0;
                break;
            }
            runSql(s.sql);
            break;
        case K::Declare:
            // Reset to NULL first, so a DECLARE without an initial value clears any earlier value.
            vars_[s.targets[0]] = Value{};
            if (s.hasInit) assign(s.targets[0], value(s.sql));
            break;
        case K::SetVar:
            assign(s.targets[0], value(s.sql));
            break;
        case K::SelectAssign:
            selectAssign(s);
            break;
        case K::If: {
            Value c = value(s.sql);
            // Only a non-zero integer takes the IF branch; NULL, a float or a text runs the ELSE
            // branch.
            bool yes = c.index() == 1 && std::get<std::int64_t>(c) != 0;
            runList(yes ? s.body : s.elseBody);
            break;
        }
        case K::Block:
            runList(s.body);
            break;
        case K::Exec:
            exec(s);
            break;
        case K::Raise: {
            Value m = value(s.sql);
            // A text message is used as it is; any other value gives a fixed message.
            std::string msg = m.index() == 3 ? std::get<std::string>(m) : "error raised by the batch";
            throw Error(errclass::Sql, msg);
        }
        case K::NoOp:
            break;
        }
    }
};

}  // namespace

Engine::Engine(std::size_t cacheEntries) : impl_(std::make_unique<Impl>(cacheEntries)) {}
Engine::~Engine() = default;

// Only the name's lower-case form is stored, so re-registering under another spelling replaces the
// earlier procedure.
void Engine::registerProcedure(const std::string& name, Procedure proc) { impl_->procs[lower(name)] = std::move(proc); }

void Engine::declareFunction(const std::string& name, ColType resultType) {
    std::lock_guard<std::mutex> g(impl_->schemaMutex);
    impl_->functions[lower(name)] = fromColType(resultType);
    impl_->redeclare();
}

void Engine::declareRowKey(const std::string& view, const std::string& column) {
    std::lock_guard<std::mutex> g(impl_->schemaMutex);
    // The column is stored as given; only the view's name is lower-cased.
    impl_->rowKeys[lower(view)] = column;
    impl_->redeclare();
}

void Engine::declareKeptColumn(const std::string& view, const std::string& table, const std::string& expression,
                               const std::string& column) {
    declareKeptColumn(view, table, expression, column, false);
}

void Engine::declareKeptColumn(const std::string& view, const std::string& table, const std::string& expression,
                               const std::string& column, bool shown) {
    // The signature is computed before the lock is taken. The table is replaced on every call, so
    // the last call names the table for all of a view's expressions.
    const std::string signature = detail::keptSignature(expression);
    std::lock_guard<std::mutex> g(impl_->schemaMutex);
    Schema::Kept& k = impl_->kept[lower(view)];
    k.table = table;
    k.columns[signature] = column;
    // Declaring the same column again with shown = false withdraws an earlier shown = true.
    if (shown)
        k.shown.insert(lower(column));
    else
        k.shown.erase(lower(column));
    impl_->redeclare();
}

void Engine::declareSortExpression(const std::string& view, const std::string& column, const std::string& expression) {
    std::lock_guard<std::mutex> g(impl_->schemaMutex);
    impl_->sortExpressions[lower(view)][lower(column)] = expression;
    impl_->redeclare();
}

std::string Engine::translate(std::string_view sql) const { return translate(sql, Dialect::Sqlite); }
std::string Engine::translate(std::string_view sql, Dialect dialect) const {
    // Without a connection, the schema is whatever has been read or declared so far.
    return programText(*impl_->program(sql, dialect, nullptr));
}
std::string Engine::translate(std::string_view sql, Connection& db) const {
    return programText(*impl_->program(sql, db.dialect(), &db));
}

// The program comes from the cache or a fresh translation against this connection's schema. A Run
// then executes its statements in order and hands back everything they produced.
ExecResult Engine::execute(Connection& db, std::string_view sql, const Params& params, const Limits& limits) const {
    DeadlineScope deadline(limits.deadline);
    const Dialect d = db.dialect();
    auto prog = impl_->program(sql, d, &db);
    Run r(db, params, limits, *prog, impl_->procs, impl_->currentSchema(d));
    r.runList(prog->stmts);
    return std::move(r.out);
}

}  // namespace tsql
