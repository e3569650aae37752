// Statements: where each one ends without `;`, the procedural ones the interpreter runs itself
// (DECLARE, SET, IF, BEGIN ... END, EXEC, RAISERROR) and the plain ones translated for SQLite.
#include "Parser.h"

#include "tsql/Backend.h"

#include "Rewrites.h"
#include "LimitClause.h"
#include "TopByKey.h"

#include <algorithm>
#include <cstdlib>

namespace tsql::detail {

namespace {

// Tells scanEnd which statement keywords still belong to the statement it is scanning, rather than
// starting the next one.
enum class Shape { Select, Insert, Update, With, Cond, DeclInit };

// The construct that marks the block parseStmt builds from a lock statement and the statement it
// guards. parseList recognises this block and flattens it.
constexpr const char* kLockBlock = "table locks";

// Holds the whole token vector and a cursor i_. Each parse method starts with i_ on the
// statement's first keyword, consumes tokens by advancing i_ or through take, and returns a Stmt.
// DECLARE writes variable types into prog_.vars as it is parsed, so later statements in the batch,
// and the rest of the same DECLARE, can see them.
class Parser {
public:
    // ctx_.vars points into prog_, which is held by reference; prog must outlive the Parser.
    Parser(std::vector<Token> toks, const Schema* schema, Program& prog) : t_(std::move(toks)), prog_(prog) {
        ctx_.schema = schema;
        ctx_.vars = &prog_.vars;
    }

    // With untilEnd set, the loop stops at END without consuming it, and parseBegin steps over it.
    // At top level, END is an error, and running out of tokens inside a block is also an error.
    // Empty statements (runs of ';') are skipped.
    std::vector<Stmt> parseList(bool untilEnd) {
        std::vector<Stmt> out;
        for (;;) {
            while (i_ < t_.size() && isOp(t_[i_], ";")) ++i_;
            if (i_ >= t_.size()) {
                if (untilEnd) syntax("BEGIN without END");
                return out;
            }
            if (isKw(t_[i_], "END")) {
                if (untilEnd) return out;
                syntax("END without BEGIN");
            }
            Stmt s = parseStmt();
            // At list level the lock and its statement become two consecutive statements. Under IF
            // or ELSE, the block stays whole, so both belong to the same branch.
            if (s.kind == Stmt::Kind::Block && s.construct == kLockBlock) {
                // At this level the lock is one more plain statement.
                for (Stmt& b : s.body) out.push_back(std::move(b));
                continue;
            }
            out.push_back(std::move(s));
        }
    }

private:
    std::vector<Token> t_;
    std::size_t i_ = 0;
    // Depth of the parseStmtAt calls now running. The Nest guard bounds it by kMaxNesting.
    int nesting_ = 0;
    Program& prog_;
    Ctx ctx_;
    // Tables the statement being parsed asks to lock (PostgreSQL); parseStmt locks them before it.
    std::vector<std::string> locks_;

    // Returns the index of the first token past the statement that starts at `from`. That is
    // either a top-level ';' or a statement keyword outside parentheses and CASE ... END, unless
    // the shape expects that keyword once. For example, with Shape::Insert, "INSERT INTO t SELECT
    // 1 SELECT 2" ends just before the second SELECT: the first one sets sawBody and is passed
    // over. An unmatched ')' throws.
    std::size_t scanEnd(std::size_t from, Shape shape) const {
        int depth = 0, caseDepth = 0;
        bool sawSet = false, sawBody = false;
        for (std::size_t j = from; j < t_.size(); ++j) {
            const Token& k = t_[j];
            if (isOp(k, "(")) {
                ++depth;
                continue;
            }
            if (isOp(k, ")")) {
                if (depth == 0) syntax("unbalanced )");
                --depth;
                continue;
            }
            // Inside parentheses nothing ends the statement, so subqueries and CTE bodies stay
            // whole.
            if (depth > 0) continue;
            if (isOp(k, ";")) return j;
            if (shape == Shape::DeclInit && isOp(k, ",")) return j;
            // Only Ident tokens can be keywords, so a quoted [SELECT] never ends a statement.
            if (k.kind != Tok::Ident) continue;
            if (isKw(k, "CASE")) {
                ++caseDepth;
                continue;
            }
            // END closes a CASE only while one is open. Otherwise it falls through to the
            // statement-keyword test.
            if (isKw(k, "END") && caseDepth > 0) {
                --caseDepth;
                continue;
            }
            if (caseDepth > 0) continue;
            // VALUES marks the body of an INSERT as seen, so "INSERT INTO t VALUES (1) SELECT 2"
            // ends before the SELECT.
            if (isKw(k, "VALUES") && shape == Shape::Insert) {
                sawBody = true;
                continue;
            }
            if (!isStatementKw(k)) continue;
            if (isKw(k, "SELECT")) {
                const Token& prev = t_[j - 1];
                // A SELECT after a set operator continues the same compound query.
                if (isKw(prev, "UNION") || isKw(prev, "ALL") || isKw(prev, "EXCEPT") || isKw(prev, "INTERSECT"))
                    continue;
                // The first top-level SELECT is the body of INSERT ... SELECT or WITH ... SELECT;
                // only a later one starts a new statement.
                if ((shape == Shape::Insert || shape == Shape::With) && !sawBody) {
                    sawBody = true;
                    continue;
                }
            }
            // The first SET belongs to UPDATE; a second one starts a SET statement.
            if (isKw(k, "SET") && shape == Shape::Update && !sawSet) {
                sawSet = true;
                continue;
            }
            // A WITH whose main statement is INSERT, UPDATE or DELETE takes that one keyword as
            // its body.
            if ((isKw(k, "INSERT") || isKw(k, "UPDATE") || isKw(k, "DELETE")) && shape == Shape::With && !sawBody) {
                sawBody = true;
                continue;
            }
            return j;
        }
        return t_.size();
    }

    // Copies the tokens in [i_, end) and moves the cursor to end. The caller must pass an end that
    // is not before i_.
    std::vector<Token> take(std::size_t end) {
        std::vector<Token> r(t_.begin() + static_cast<std::ptrdiff_t>(i_),
                             t_.begin() + static_cast<std::ptrdiff_t>(end));
        i_ = end;
        return r;
    }

    static Token ident(const char* s) { return Token{Tok::Ident, s, false}; }
    static Token op(const char* s) { return Token{Tok::Op, s, false}; }

    // The steps run in a fixed order. localSelect reads the nodes before any rewrite.
    // dropTableHints collects lock targets into locks_ only on PostgreSQL. TopByKey is detected
    // before topToLimit replaces TOP. Column hints are taken before the spelling and expression
    // rewrites change the nodes.
    SqlUnit translate(std::vector<Token> toks, bool rows, bool changes) {
        checkTokens(toks);
        std::size_t i = 0;
        List l = build(toks, i, 0);
        std::vector<LocalItem> local = rows ? localSelect(l) : std::vector<LocalItem>{};
        const bool pg = ctx_.pg();
        dropTableHints(l, pg ? &locks_ : nullptr);
        // ctx_ is reused for every statement, so the catalogue flag and relation list are reset
        // here before scanRelations fills them again.
        ctx_.catalogue = false;
        ctx_.relations.clear();
        if (pg) scanRelations(l);
        const TopByKey byKey = rows ? detectTopByKey(l, ctx_.schema) : TopByKey{};
        topToLimit(l);
        SqlUnit u;
        u.returnsRows = rows;
        u.changesData = changes;
        if (rows) {
            // Hints come from the first SELECT keyword found among the top-level nodes, and only
            // from its select list; the loop stops there.
            for (std::size_t k = 0; k < l.size(); ++k) {
                if (!nIsKw(l[k], "SELECT")) continue;
                std::size_t listEnd = 0;
                for (auto [b, e] : selectItems(l, k, &listEnd)) {
                    Item it = analyseItem(l, b, e);
                    ColHint h;
                    h.star = it.star;
                    h.colRef = it.colRef;
                    h.name = it.name;
                    if (!it.star) h.type = exprType(l, it.b, it.e, ctx_);
                    u.hints.push_back(h);
                }
                // A select list followed by INTO is refused.
                if (listEnd < l.size() && nIsKw(l[listEnd], "INTO")) unsupported("SELECT INTO");
                break;
            }
        }
        refuseMixedAssignments(l);
        if (pg) spellForPostgres(l);
        normalizeInsertDates(l, ctx_);
        rewriteExpressions(l, ctx_);
        rewriteEqualsAliases(l);
        u.local = std::move(local);
        // With the key-ordered TOP shape, both a two-step text and a one-step text are emitted.
        if (byKey.active) {
            u.text = emitTopByKey(l, byKey);
            u.oneStepText = emitOneStepByKey(l, byKey);
        } else {
            u.text = emitted(l);
        }
        return u;
    }

    // The items of `SELECT a, b` (nothing after the list) when each one is a declared variable of
    // a text type, or a sum of whole numbers: integer variables, SCOPE_IDENTITY(), @@IDENTITY,
    // @@ROWCOUNT and constants that the database would type as int. Aliases must be names. Empty
    // when any item is something else.
    std::vector<LocalItem> localSelect(const List& l) const {
        // DISTINCT, ALL or TOP after SELECT rules the statement out.
        if (l.size() < 2 || !nIsKw(l[0], "SELECT") || nIsKw(l[1], "DISTINCT") || nIsKw(l[1], "ALL") ||
            nIsKw(l[1], "TOP"))
            return {};
        std::size_t listEnd = 0;
        std::vector<LocalItem> items;
        for (auto [b, e] : selectItems(l, 0, &listEnd)) {
            // listEnd must reach the end of the nodes: a FROM or any other clause sends the
            // statement to the database.
            if (listEnd != l.size()) return {};
            const Item it = analyseItem(l, b, e);
            if (it.star || it.colRef || it.e <= it.b) return {};
            LocalItem item;
            if (!it.name.empty()) {
                // If the expression starts after the item start, the alias came first, as in `name
                // = expr`; otherwise the alias is the item's last node.
                const Node& alias = it.b > b ? l[b] : l[e - 1];
                if (!nIsName(alias)) return {};
                item.name = it.name;
            }
            bool text = false;
            // Each term is an optional sign followed by one operand. For example, `@n + 1 -
            // @@ROWCOUNT` gives the terms Var n, Constant 1 and minus RowCount. Only the first
            // term may have a leading minus, and only before a number.
            for (std::size_t k = it.b; k < it.e;) {
                LocalTerm t;
                if (k > it.b) {
                    if (!nIsOp(l[k], "+") && !nIsOp(l[k], "-")) return {};
                    t.minus = nIsOp(l[k], "-");
                    // A trailing operator with no operand after it rejects the item.
                    if (++k >= it.e) return {};
                } else if (nIsOp(l[k], "-") && k + 1 < it.e && l[k + 1].k == Node::K::Tok &&
                           l[k + 1].tok.kind == Tok::Number) {
                    t.minus = true;
                    ++k;
                }
                const Node& n = l[k];
                if (n.k != Node::K::Tok) return {};
                if (n.tok.kind == Tok::Var) {
                    auto v = ctx_.vars->find(lower(n.tok.text));
                    if (v == ctx_.vars->end()) return {};
                    // Text variables are accepted here; any non-text type other than Int rejects
                    // the item.
                    if (isStr(v->second.type))
                        text = true;
                    else if (v->second.type != SqlType::Int)
                        return {};
                    t.kind = LocalTerm::Var;
                    t.var = v->first;
                    ++k;
                } else if (n.tok.kind == Tok::SysVar &&
                           (iequals(n.tok.text, "IDENTITY") || iequals(n.tok.text, "ROWCOUNT"))) {
                    t.kind = iequals(n.tok.text, "IDENTITY") ? LocalTerm::Identity : LocalTerm::RowCount;
                    ++k;
                } else if (n.tok.kind == Tok::Ident && iequals(n.tok.text, "SCOPE_IDENTITY") && k + 1 < it.e &&
                           l[k + 1].k == Node::K::Group && l[k + 1].kids.empty()) {
                    t.kind = LocalTerm::Identity;
                    k += 2;
                } else if (n.tok.kind == Tok::Number && n.tok.text.size() <= 9 &&
                           std::all_of(n.tok.text.begin(), n.tok.text.end(),
                                       [](char c) { return c >= '0' && c <= '9'; })) {
                    // Below 2^31 either way: an int for SQL Server and PostgreSQL alike.
                    t.kind = LocalTerm::Constant;
                    t.constant = std::strtoll(n.tok.text.c_str(), nullptr, 10);
                    ++k;
                } else {
                    return {};
                }
                item.terms.push_back(std::move(t));
            }
            // A text variable stands alone: `+` with it is a concatenation or a conversion.
            if (text && (item.terms.size() != 1 || item.terms[0].minus)) return {};
            items.push_back(std::move(item));
        }
        return items;
    }

    // "SELECT <expr>" for a value the interpreter reads. `(SELECT ...)` runs as the query itself, so
    // that more than one row is SQL Server's error instead of SQLite's silent first row.
    SqlUnit valueQuery(std::vector<Token> expr) {
        if (expr.empty()) syntax("missing expression");
        // The parenthesised form is taken only when the first '(' closes at the last token.
        // `(SELECT 1) + (SELECT 2)` closes earlier, so it gets a SELECT prefix like any other
        // expression.
        if (expr.size() > 2 && isOp(expr.front(), "(") && isOp(expr.back(), ")") && isKw(expr[1], "SELECT")) {
            int depth = 0;
            std::size_t close = 0;
            for (std::size_t k = 0; k < expr.size(); ++k) {
                if (isOp(expr[k], "(")) ++depth;
                if (isOp(expr[k], ")") && --depth == 0) {
                    close = k;
                    break;
                }
            }
            if (close == expr.size() - 1) {
                return translate(std::vector<Token>(expr.begin() + 1, expr.end() - 1), true, false);
            }
        }
        // Any other expression is evaluated as `SELECT <expr>`.
        expr.insert(expr.begin(), ident("SELECT"));
        return translate(std::move(expr), true, false);
    }

    // Names and binary literals as PostgreSQL spells them. It folds unquoted names to lower case and
    // the schema is created with unquoted names, so [Name] and "Name" become "name" (result columns
    // keep the statement's spelling: the hints are taken before this); 0x0A0B is a bytea.
    void spellForPostgres(List& l) {
        for (Node& n : l) {
            // Groups are walked recursively, so names and literals inside parentheses change as
            // well.
            if (n.k != Node::K::Tok)
                spellForPostgres(n.kids);
            else if (n.tok.kind == Tok::QIdent)
                n.tok.text = lower(n.tok.text);
            else if (n.tok.kind == Tok::Number && n.tok.text.size() > 1 &&
                     (n.tok.text[1] == 'x' || n.tok.text[1] == 'X')) {
                // The literal is replaced by an Op token carrying the call text; 0x0A0B becomes
                // decode('0A0B','hex').
                n.tok.kind = Tok::Op;
                n.tok.text = "decode('" + n.tok.text.substr(2) + "','hex')";
            }
        }
    }
    // The relations the statement names, whose columns type it, and whether it reads the catalogue.
    void scanRelations(const List& l) {
        for (const Node& n : l) {
            if (n.k != Node::K::Tok) {
                scanRelations(n.kids);
                continue;
            }
            // The name pg_class, in any case and only when unquoted, sets catalogue.
            if (n.tok.kind == Tok::Ident && iequals(n.tok.text, "pg_class")) ctx_.catalogue = true;
            if (isName(n.tok)) {
                auto r = ctx_.schema->relationColumns.find(lower(n.tok.text));
                // Relations are compared by address, so a table named twice is listed once.
                if (r != ctx_.schema->relationColumns.end() &&
                    std::find(ctx_.relations.begin(), ctx_.relations.end(), &r->second) == ctx_.relations.end())
                    ctx_.relations.push_back(&r->second);
            }
        }
    }

    // A statement with locking hints, on PostgreSQL: the tables' advisory transaction locks first.
    // Every writer that asks for the same table waits for the one holding it until its commit; the
    // statement after the lock reads what that writer committed.
    Stmt parseStmt() {
        // Swapping locks_ out means a nested statement (an IF body or a block member) collects
        // only its own lock targets. The enclosing statement's list is restored afterwards.
        std::vector<std::string> outer;
        std::swap(outer, locks_);
        Stmt s = parseStmtAt();
        std::vector<std::string> mine;
        std::swap(mine, locks_);
        locks_ = std::move(outer);
        if (mine.empty()) return s;
        std::vector<std::int64_t> keys;
        for (const std::string& t : mine) keys.push_back(tableLockKey(t));
        // Sorting and removing duplicates gives one lock per key. Any two statements that ask for
        // the same tables take their locks in the same order.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        Stmt lock;
        lock.kind = Stmt::Kind::Sql;
        lock.sql.aheadOfNext = true;
        // All the keys are locked in one statement, e.g. "SELECT pg_advisory_xact_lock(k1),
        // pg_advisory_xact_lock(k2)".
        lock.sql.text = "SELECT ";
        for (std::size_t k = 0; k < keys.size(); ++k)
            lock.sql.text += (k ? ", " : "") + std::string("pg_advisory_xact_lock(") + std::to_string(keys[k]) + ")";
        Stmt block;
        block.kind = Stmt::Kind::Block;
        block.construct = kLockBlock;
        block.body.push_back(std::move(lock));
        block.body.push_back(std::move(s));
        return block;
    }

    Stmt parseStmtAt() {
        // The guard counts nesting on entry and throws past kMaxNesting. Its destructor undoes the
        // count even when parsing throws, so recursion through IF and BEGIN stays bounded.
        struct Nest {
            int& d;
            explicit Nest(int& x) : d(x) {
                if (++d > kMaxNesting) syntax("batch nested too deeply");
            }
            ~Nest() { --d; }
        } nest(nesting_);
        const Token& k = t_[i_];
        if (k.kind != Tok::Ident) syntax("syntax error near '" + tokText(k) + "'");
        std::string kw = upper(k.text);
        Stmt s;
        if (kw == "SELECT") return parseSelect();
        if (kw == "INSERT" || kw == "UPDATE" || kw == "DELETE" || kw == "WITH") return parseDml(kw);
        if (kw == "CREATE" || kw == "DROP" || kw == "ALTER" || kw == "PRAGMA") return parseSchemaStatement(kw);
        if (kw == "DECLARE") return parseDeclare();
        if (kw == "SET") return parseSet();
        if (kw == "IF") return parseIf();
        if (kw == "BEGIN") return parseBegin();
        if (kw == "COMMIT") return parseCommit();
        // GO only records a construct. PRINT consumes its argument and keeps nothing of it.
        if (kw == "GO") {
            ++i_;
            s.construct = "GO";
            return s;
        }
        if (kw == "PRINT") {
            ++i_;
            take(scanEnd(i_, Shape::Cond));
            s.construct = "PRINT";
            return s;
        }
        if (kw == "EXEC" || kw == "EXECUTE") return parseExec();
        if (kw == "RAISERROR" || kw == "THROW") return parseRaise(kw == "THROW");
        // ROLLBACK is always refused, with the reason given in the message.
        if (kw == "ROLLBACK") unsupported("ROLLBACK inside a request (a failing request is rolled back as a whole)");
        static const std::set<std::string> otherStatements = {
            "GRANT",   "REVOKE", "DENY",       "BULK",    "BACKUP",  "RESTORE",    "DBCC",        "OPEN",
            "CLOSE",   "FETCH",  "DEALLOCATE", "REVERT",  "KILL",    "CHECKPOINT", "RECONFIGURE", "SHUTDOWN",
            "REINDEX", "VACUUM", "ANALYZE",    "REPLACE", "DISABLE", "ENABLE"};
        // A word known to start a statement is reported as unsupported; any other word is a syntax
        // error.
        if (statementKeywords().count(kw) || otherStatements.count(kw)) unsupported(kw);
        syntax("near \"" + k.text + "\": syntax error");
    }

    // PRAGMA [schema.]name [= value | (value)]: the value may be a word that starts a statement
    // elsewhere (`journal_mode = delete`).
    std::size_t pragmaEnd(std::size_t j) const {
        // Handles a schema prefix ("main.x") and, after '=', one value token with an optional
        // sign, so "= -1" takes two tokens. A parenthesised value is scanned like a query.
        if (j < t_.size() && isName(t_[j])) ++j;
        if (j + 1 < t_.size() && isOp(t_[j], ".") && isName(t_[j + 1])) j += 2;
        if (j < t_.size() && isOp(t_[j], "=")) {
            ++j;
            if (j < t_.size() && (isOp(t_[j], "-") || isOp(t_[j], "+"))) ++j;
            if (j < t_.size()) ++j;
        } else if (j < t_.size() && isOp(t_[j], "(")) {
            return scanEnd(j, Shape::Select);
        }
        return j;
    }

    // Counts the keyword only outside parentheses, so a subquery's FROM is not counted.
    static std::size_t countTopLevel(const std::vector<Token>& toks, std::string_view kw) {
        int depth = 0;
        std::size_t n = 0;
        for (const Token& x : toks) {
            if (isOp(x, "("))
                ++depth;
            else if (isOp(x, ")"))
                --depth;
            else if (depth == 0 && isKw(x, kw))
                ++n;
        }
        return n;
    }

    // SQLite's own tables (sqlite_sequence behind IDENT_CURRENT, sqlite_stat1) are not the
    // client's to change; the gateway's authorizer refuses what this cannot see (a CTE's target).
    static void refuseInternalTarget(const std::vector<Token>& toks, const std::string& kw) {
        // The fixed index relies on parseDml having inserted INTO or FROM first. The first seven
        // characters are compared without regard to case.
        std::size_t at = kw == "UPDATE" ? 1 : 2;  // UPDATE t / INSERT INTO t / DELETE FROM t
        if (at < toks.size() && isName(toks[at]) && toks[at].text.size() >= 7 &&
            iequals(std::string_view(toks[at].text).substr(0, 7), "sqlite_"))
            syntax("not authorized: " + toks[at].text + " is the database's own table");
    }

    // INSERT, UPDATE, DELETE and WITH: one SQLite statement, with T-SQL's optional words added.
    Stmt parseDml(const std::string& kw) {
        Stmt s;
        // Only INSERT, UPDATE and WITH have their own shapes; DELETE scans like a SELECT.
        Shape sh = kw == "INSERT"   ? Shape::Insert
                   : kw == "UPDATE" ? Shape::Update
                   : kw == "WITH"   ? Shape::With
                                    : Shape::Select;
        std::vector<Token> toks = take(scanEnd(i_ + 1, sh));
        if (toks.size() < 2) syntax("incomplete " + kw);
        // The optional INTO and FROM are inserted before the checks below, so the target always
        // sits at index 2 for INSERT and DELETE.
        if (kw == "INSERT" && !isKw(toks[1], "INTO")) toks.insert(toks.begin() + 1, ident("INTO"));
        if (kw == "DELETE" && !isKw(toks[1], "FROM")) toks.insert(toks.begin() + 1, ident("FROM"));
        // T-SQL's DELETE t FROM t JOIN u has two FROMs at the top; a subquery's FROM is its own.
        if (kw == "DELETE" && countTopLevel(toks, "FROM") > 1) unsupported("DELETE ... FROM ... FROM");
        if (kw == "INSERT")
            for (const Token& x : toks)
                if (isKw(x, "EXEC") || isKw(x, "EXECUTE")) unsupported("INSERT ... EXEC");
        if (kw == "UPDATE") refuseSelfJoinedUpdate(toks);
        if (kw != "WITH") refuseInternalTarget(toks, kw);
        bool rows = false;
        // A WITH returns rows when its first top-level statement keyword is SELECT. CTE bodies are
        // in parentheses, so their SELECTs are skipped.
        if (kw == "WITH") {
            int depth = 0;
            for (const Token& x : toks) {
                if (isOp(x, "("))
                    ++depth;
                else if (isOp(x, ")"))
                    --depth;
                else if (depth == 0 &&
                         (isKw(x, "SELECT") || isKw(x, "INSERT") || isKw(x, "UPDATE") || isKw(x, "DELETE"))) {
                    rows = isKw(x, "SELECT");
                    break;
                }
            }
        }
        // The target is recorded only for an INSERT whose third token is a name, lower-cased.
        std::string target = kw == "INSERT" && toks.size() > 2 && isName(toks[2]) ? lower(toks[2].text) : std::string();
        // Must run before translate, because it rewrites the tokens in place.
        bool returning = kw != "WITH" && outputToReturning(toks, kw);
        s.kind = Stmt::Kind::Sql;
        // INSERT, UPDATE and DELETE pass changes as true even when RETURNING makes them return
        // rows. A WITH ending in SELECT passes rows as true and changes as false.
        s.sql = translate(std::move(toks), rows || returning, !rows);
        s.sql.insertTable = target;
        // Rows from RETURNING are sent without the column hints translate took.
        if (returning) s.sql.hints.clear();
        return s;
    }

    Stmt parseSchemaStatement(const std::string& kw) {
        Stmt s;
        // Schema statements and read-only pragmas pass through for the administrator's query
        // tool and for tests; the gateway's authorizer decides what a connection may change.
        if (kw == "CREATE" && i_ + 1 < t_.size() &&
            (isKw(t_[i_ + 1], "TRIGGER") || isKw(t_[i_ + 1], "PROCEDURE") || isKw(t_[i_ + 1], "PROC") ||
             isKw(t_[i_ + 1], "FUNCTION")))
            unsupported("CREATE " + upper(t_[i_ + 1].text));
        if (kw == "CREATE" && i_ + 1 < t_.size() && (isKw(t_[i_ + 1], "TEMP") || isKw(t_[i_ + 1], "TEMPORARY")))
            unsupported("temporary objects (CREATE " + upper(t_[i_ + 1].text) + ")");
        // CREATE VIEW scans with Shape::With, so its AS SELECT does not end the statement.
        bool view = kw == "CREATE" && i_ + 1 < t_.size() && isKw(t_[i_ + 1], "VIEW");
        std::size_t end = kw == "PRAGMA" ? pragmaEnd(i_ + 1) : scanEnd(i_ + 1, view ? Shape::With : Shape::Select);
        s.kind = Stmt::Kind::Sql;
        s.sql = translate(take(end), kw == "PRAGMA", false);
        s.sql.hints.clear();
        return s;
    }

    // IF cond stmt [ELSE stmt]: the condition is read as one value by the interpreter.
    Stmt parseIf() {
        Stmt s;
        ++i_;
        std::vector<Token> cond = take(scanEnd(i_, Shape::Cond));
        if (cond.empty()) syntax("IF without a condition");
        // The condition is wrapped in CASE WHEN cond THEN 1 ELSE 0 END, so a false or NULL
        // condition both read as 0.
        cond.insert(cond.begin(), {ident("CASE"), ident("WHEN")});
        cond.insert(cond.end(), {ident("THEN"), Token{Tok::Number, "1", false}, ident("ELSE"),
                                 Token{Tok::Number, "0", false}, ident("END")});
        s.kind = Stmt::Kind::If;
        s.sql = valueQuery(std::move(cond));
        skipSemis();
        if (i_ >= t_.size()) syntax("IF without a statement");
        // The body is one statement; several need BEGIN ... END.
        s.body.push_back(parseStmt());
        std::size_t save = i_;
        skipSemis();
        if (i_ < t_.size() && isKw(t_[i_], "ELSE")) {
            ++i_;
            skipSemis();
            if (i_ >= t_.size()) syntax("ELSE without a statement");
            s.elseBody.push_back(parseStmt());
        } else {
            // Without ELSE, the cursor returns to just after the body, leaving the semicolons for
            // parseList.
            i_ = save;
        }
        return s;
    }

    // BEGIN TRAN (a no-op: the request is one transaction) or BEGIN ... END.
    Stmt parseBegin() {
        Stmt s;
        ++i_;
        if (i_ < t_.size() && (isKw(t_[i_], "TRAN") || isKw(t_[i_], "TRANSACTION"))) {
            ++i_;
            skipTransactionName();
            s.construct = "BEGIN TRAN";
            return s;
        }
        // TRY, CATCH and DISTRIBUTED after BEGIN are refused; any other word starts a block.
        if (i_ < t_.size() && (isKw(t_[i_], "TRY") || isKw(t_[i_], "CATCH") || isKw(t_[i_], "DISTRIBUTED")))
            unsupported("BEGIN " + upper(t_[i_].text));
        s.kind = Stmt::Kind::Block;
        s.body = parseList(true);
        // parseList(true) returned with i_ on END, which is consumed here.
        ++i_;  // END
        return s;
    }

    Stmt parseCommit() {
        Stmt s;
        ++i_;
        // An optional TRAN, TRANSACTION or WORK is skipped, followed by an optional transaction
        // name.
        if (i_ < t_.size() && (isKw(t_[i_], "TRAN") || isKw(t_[i_], "TRANSACTION") || isKw(t_[i_], "WORK"))) ++i_;
        skipTransactionName();
        s.construct = "COMMIT";
        return s;
    }

    // T-SQL's UPDATE t SET ... FROM t JOIN u updates t's rows; SQLite would read the second t as
    // another table and update every row from an arbitrary match.
    static void refuseSelfJoinedUpdate(const std::vector<Token>& toks) {
        // toks[1] is the updated table. Any top-level name equal to it between FROM and WHERE is
        // refused, unless a '.' precedes it.
        if (toks.size() < 2 || !isName(toks[1])) return;
        int depth = 0;
        bool inFrom = false;
        for (std::size_t j = 2; j < toks.size(); ++j) {
            if (isOp(toks[j], "("))
                ++depth;
            else if (isOp(toks[j], ")"))
                --depth;
            else if (depth == 0 && isKw(toks[j], "FROM"))
                inFrom = true;
            else if (depth == 0 && isKw(toks[j], "WHERE"))
                inFrom = false;
            else if (inFrom && depth == 0 && isName(toks[j]) && iequals(toks[j].text, toks[1].text) &&
                     !isOp(toks[j - 1], "."))
                unsupported("UPDATE ... FROM naming the updated table again");
        }
    }

    // `OUTPUT INSERTED.k` (the key of a new row read back by the same request) becomes SQLite's
    // RETURNING. Returns whether the statement now returns rows.
    static bool outputToReturning(std::vector<Token>& toks, const std::string& kw) {
        // Finds the first top-level OUTPUT. Its list ends at VALUES, SELECT, DEFAULT, WHERE or
        // FROM. For example, "INSERT INTO t (a) OUTPUT INSERTED.k VALUES (1)" becomes "INSERT INTO
        // t (a) VALUES (1) RETURNING k".
        int depth = 0;
        std::size_t at = toks.size();
        for (std::size_t j = 0; j < toks.size(); ++j) {
            if (isOp(toks[j], "("))
                ++depth;
            else if (isOp(toks[j], ")"))
                --depth;
            else if (depth == 0 && isKw(toks[j], "OUTPUT")) {
                at = j;
                break;
            }
        }
        if (at == toks.size()) return false;
        std::size_t end = at + 1;
        depth = 0;
        for (; end < toks.size(); ++end) {
            if (isOp(toks[end], "("))
                ++depth;
            else if (isOp(toks[end], ")"))
                --depth;
            else if (depth == 0 && (isKw(toks[end], "VALUES") || isKw(toks[end], "SELECT") ||
                                    isKw(toks[end], "DEFAULT") || isKw(toks[end], "WHERE") || isKw(toks[end], "FROM")))
                break;
            if (depth == 0 && isKw(toks[end], "INTO")) unsupported("OUTPUT INTO");
        }
        // DELETE may name only DELETED.x; every other statement may name only INSERTED.x. The
        // prefix and its dot are dropped.
        const char* allowed = kw == "DELETE" ? "DELETED" : "INSERTED";
        std::vector<Token> ret{Token{Tok::Ident, "RETURNING", false}};
        for (std::size_t j = at + 1; j < end; ++j) {
            if (isName(toks[j]) && (iequals(toks[j].text, "INSERTED") || iequals(toks[j].text, "DELETED")) &&
                j + 1 < end && isOp(toks[j + 1], ".")) {
                if (!iequals(toks[j].text, allowed)) unsupported("OUTPUT " + upper(toks[j].text) + " in " + kw);
                ++j;
                continue;
            }
            ret.push_back(toks[j]);
        }
        // The statement is rebuilt from the tokens before OUTPUT, the tokens after its list, and
        // then the RETURNING list.
        std::vector<Token> out(toks.begin(), toks.begin() + static_cast<std::ptrdiff_t>(at));
        out.insert(out.end(), toks.begin() + static_cast<std::ptrdiff_t>(end), toks.end());
        out.insert(out.end(), ret.begin(), ret.end());
        toks = std::move(out);
        return true;
    }

    void skipSemis() {
        while (i_ < t_.size() && isOp(t_[i_], ";")) ++i_;
    }
    void skipTransactionName() {
        // A quoted name is always taken. An unquoted word is taken only if it is not a statement
        // keyword and is on the same line, so a word starting the next line is left as the next
        // statement.
        if (i_ < t_.size() &&
            (t_[i_].kind == Tok::QIdent || (t_[i_].kind == Tok::Ident && !isStatementKw(t_[i_]) && !t_[i_].lineStart)))
            ++i_;
    }

    Stmt parseSelect() {
        std::vector<Token> toks = take(scanEnd(i_ + 1, Shape::Select));
        // p ends on the first select item, after any DISTINCT or ALL and a TOP count, either bare
        // or parenthesised.
        std::size_t p = 1;
        if (p < toks.size() && (isKw(toks[p], "DISTINCT") || isKw(toks[p], "ALL"))) ++p;
        if (p < toks.size() && isKw(toks[p], "TOP")) {
            ++p;
            if (p < toks.size() && isOp(toks[p], "(")) {
                int d = 0;
                do {
                    if (isOp(toks[p], "(")) ++d;
                    if (isOp(toks[p], ")")) --d;
                    ++p;
                } while (p < toks.size() && d > 0);
            } else {
                ++p;
            }
        }
        Stmt s;
        // Unless the first item is `@var =`, the statement is an ordinary query.
        if (!(p + 1 < toks.size() && toks[p].kind == Tok::Var && isOp(toks[p + 1], "="))) {
            s.kind = Stmt::Kind::Sql;
            s.sql = translate(std::move(toks), true, false);
            return s;
        }
        // SELECT @a = x, @b = y FROM ...: the values are read by the interpreter.
        std::vector<Token> q(toks.begin(), toks.begin() + static_cast<std::ptrdiff_t>(p));
        std::size_t j = p;
        int depth = 0, caseDepth = 0;
        std::size_t itemStart = p;
        auto closeItem = [&](std::size_t end) {
            // Every item must be `@var = expr`; a plain column among assignments is refused. The
            // item's expression is appended to q, separated by commas.
            if (end - itemStart < 3 || toks[itemStart].kind != Tok::Var || !isOp(toks[itemStart + 1], "="))
                syntax(
                    "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.");
            std::string name = lower(toks[itemStart].text);
            if (!prog_.vars.count(name))
                throw Error(errclass::Sql, "Must declare the scalar variable \"@" + toks[itemStart].text + "\".");
            s.targets.push_back(name);
            if (q.size() > p) q.push_back(op(","));
            q.insert(q.end(), toks.begin() + static_cast<std::ptrdiff_t>(itemStart + 2),
                     toks.begin() + static_cast<std::ptrdiff_t>(end));
        };
        // CASE and END are counted only outside parentheses, and any keyword inside CASE ... END
        // or parentheses is ignored. Only a top-level clause keyword ends the list.
        for (; j < toks.size(); ++j) {
            const Token& k = toks[j];
            if (isOp(k, "("))
                ++depth;
            else if (isOp(k, ")"))
                --depth;
            else if (depth == 0 && isKw(k, "CASE"))
                ++caseDepth;
            else if (depth == 0 && isKw(k, "END"))
                --caseDepth;
            if (depth != 0 || caseDepth != 0) continue;
            if (isOp(k, ",")) {
                closeItem(j);
                itemStart = j + 1;
                continue;
            }
            if (isKw(k, "FROM") || isKw(k, "WHERE") || isKw(k, "GROUP") || isKw(k, "ORDER") || isKw(k, "HAVING") ||
                isKw(k, "UNION") || isKw(k, "INTO"))
                break;
        }
        closeItem(j);
        // A single assignment with nothing after it and no DISTINCT or TOP (p == 1) is run as SET.
        // The offset 3 skips SELECT, @v and =.
        if (s.targets.size() == 1 && j == toks.size() && p == 1) {
            // SELECT @v = (subquery) is SET @v = (subquery): several rows are an error, none give NULL.
            s.kind = Stmt::Kind::SetVar;
            s.sql = valueQuery(std::vector<Token>(toks.begin() + 3, toks.end()));
            return s;
        }
        // The clauses after the list (FROM onward) are appended to the rebuilt query.
        q.insert(q.end(), toks.begin() + static_cast<std::ptrdiff_t>(j), toks.end());
        s.kind = Stmt::Kind::SelectAssign;
        s.sql = translate(std::move(q), true, false);
        s.sql.hints.clear();
        return s;
    }

    Stmt parseDeclare() {
        ++i_;
        Stmt block;
        block.kind = Stmt::Kind::Block;
        for (;;) {
            // Several declarations may share one DECLARE, separated by commas.
            if (i_ >= t_.size() || t_[i_].kind != Tok::Var) syntax("DECLARE without a variable");
            std::string name = lower(t_[i_].text);
            ++i_;
            if (i_ < t_.size() && isKw(t_[i_], "AS")) ++i_;
            if (i_ >= t_.size() || t_[i_].kind != Tok::Ident) syntax("DECLARE without a type");
            if (isKw(t_[i_], "TABLE") || isKw(t_[i_], "CURSOR")) unsupported("DECLARE " + upper(t_[i_].text));
            std::string decl = t_[i_].text;
            ++i_;
            if (i_ < t_.size() && isOp(t_[i_], "(")) {
                while (i_ < t_.size() && !isOp(t_[i_], ")")) decl += t_[i_++].text;
                if (i_ >= t_.size()) syntax("missing )");
                decl += ")";
                ++i_;
            }
            VarType vt = typeFromDeclName(decl);
            if (vt.type == SqlType::Unknown) unsupported("type " + decl);
            Stmt d;
            d.kind = Stmt::Kind::Declare;
            d.targets.push_back(name);
            d.varType = vt;
            // The variable is registered before its initializer is parsed, so a later declaration
            // in the same DECLARE can refer to it.
            prog_.vars[name] = vt;
            if (i_ < t_.size() && isOp(t_[i_], "=")) {
                ++i_;
                d.hasInit = true;
                // The initializer ends at a top-level comma, which starts the next declaration.
                d.sql = valueQuery(take(scanEnd(i_, Shape::DeclInit)));
            }
            block.body.push_back(std::move(d));
            if (i_ < t_.size() && isOp(t_[i_], ",")) {
                ++i_;
                continue;
            }
            break;
        }
        // A single declaration is returned by itself rather than inside a block.
        return block.body.size() == 1 ? std::move(block.body[0]) : block;
    }

    Stmt parseSet() {
        ++i_;
        Stmt s;
        if (i_ < t_.size() && t_[i_].kind == Tok::Var) {
            Token var = t_[i_];
            std::string name = lower(var.text);
            ++i_;
            if (i_ >= t_.size() || t_[i_].kind != Tok::Op) syntax("SET without =");
            std::string o = t_[i_].text;
            static const std::set<std::string> ops = {"=", "+=", "-=", "*=", "/=", "%="};
            if (!ops.count(o)) syntax("SET without =");
            ++i_;
            if (!prog_.vars.count(name))
                throw Error(errclass::Sql, "Must declare the scalar variable \"@" + var.text + "\".");
            std::vector<Token> expr = take(scanEnd(i_, Shape::Cond));
            // A compound operator becomes `@v op ( expr )`. The parentheses keep precedence: SET
            // @n *= 1 + 2 multiplies n by 3.
            if (o != "=") {
                expr.insert(expr.begin(), {var, Token{Tok::Op, o.substr(0, 1), false}, op("(")});
                expr.push_back(op(")"));
            }
            s.kind = Stmt::Kind::SetVar;
            s.targets.push_back(name);
            s.sql = valueQuery(std::move(expr));
            return s;
        }
        if (i_ >= t_.size() || t_[i_].kind != Tok::Ident) syntax("SET without an option");
        std::string opt = upper(t_[i_].text);
        ++i_;
        if (opt == "TRANSACTION") {
            take(scanEnd(i_, Shape::Cond));
            s.construct = "SET TRANSACTION";
            return s;
        }
        static const std::set<std::string> onOnly = {"XACT_ABORT",    "ANSI_NULLS", "QUOTED_IDENTIFIER",
                                                     "ANSI_WARNINGS", "ARITHABORT", "CONCAT_NULL_YIELDS_NULL",
                                                     "ANSI_PADDING"};
        if (opt == "NOCOUNT" || onOnly.count(opt)) {
            // NOCOUNT takes ON or OFF. The other listed options accept only ON, and an unknown
            // option is refused.
            if (i_ >= t_.size() || !(isKw(t_[i_], "ON") || isKw(t_[i_], "OFF")))
                syntax("SET " + opt + " needs ON or OFF");
            // These settings only match the engine's behaviour when ON (NOCOUNT changes nothing here).
            if (opt != "NOCOUNT" && isKw(t_[i_], "OFF")) unsupported("SET " + opt + " OFF");
            ++i_;
            s.construct = "SET " + opt;
            return s;
        }
        unsupported("SET " + opt);
    }

    Stmt parseExec() {
        ++i_;
        if (i_ >= t_.size()) syntax("EXEC without a procedure");
        if (isOp(t_[i_], "(")) unsupported("dynamic SQL");
        if (t_[i_].kind == Tok::Var) unsupported("EXEC with a return value or a procedure variable");
        if (!isName(t_[i_])) syntax("EXEC without a procedure");
        Stmt s;
        s.kind = Stmt::Kind::Exec;
        s.proc = lower(t_[i_].text);
        ++i_;
        if (i_ < t_.size() && isOp(t_[i_], "."))
            unsupported("procedure name " + s.proc + "." + (i_ + 1 < t_.size() ? t_[i_ + 1].text : ""));
        // Arguments are split at every comma. Each must be one token, with an optional sign
        // allowed only before a number.
        std::vector<Token> args = take(scanEnd(i_, Shape::Cond));
        std::vector<std::vector<Token>> parts(1);
        for (const Token& a : args) {
            if (isOp(a, ","))
                parts.emplace_back();
            else
                parts.back().push_back(a);
        }
        if (args.empty()) parts.clear();
        for (auto& p : parts) {
            ExecArg a;
            bool neg = false;
            std::size_t k = 0;
            if (k < p.size() && (isOp(p[k], "-") || isOp(p[k], "+"))) {
                neg = isOp(p[k], "-");
                ++k;
            }
            if (p.size() != k + 1) {
                if (p.size() >= 2 && p[0].kind == Tok::Var && isOp(p[1], "=")) unsupported("named EXEC argument");
                unsupported("EXEC argument " + (p.empty() ? std::string("(empty)") : tokText(p.back())));
            }
            const Token& v = p[k];
            if (v.kind == Tok::Number) {
                // A literal of fewer than 19 characters with no point, exponent or x fits
                // std::stoll. Other decimal forms are read as double, and hex is refused.
                if (v.text.find_first_of(".eExX") == std::string::npos && v.text.size() < 19)
                    a.literal = std::int64_t(std::stoll(v.text)) * (neg ? -1 : 1);
                else if (v.text.find_first_of("xX") == std::string::npos)
                    a.literal = std::stod(v.text) * (neg ? -1 : 1);
                else
                    unsupported("binary EXEC argument");
            } else if (k == 0 && (v.kind == Tok::String || v.kind == Tok::NString)) {
                a.literal = v.text;
            } else if (k == 0 && isKw(v, "NULL")) {
                a.literal = std::monostate{};
            } else if (k == 0 && v.kind == Tok::Var) {
                a.kind = ExecArg::Var;
                a.name = lower(v.text);
                if (!prog_.vars.count(a.name))
                    throw Error(errclass::Sql, "Must declare the scalar variable \"@" + v.text + "\".");
            } else if (k == 0 && v.kind == Tok::Param) {
                a.kind = ExecArg::Param;
                a.name = lower(v.text);
            } else {
                unsupported("EXEC argument " + tokText(v));
            }
            s.args.push_back(std::move(a));
        }
        return s;
    }

    Stmt parseRaise(bool isThrow) {
        ++i_;
        std::vector<Token> toks = take(scanEnd(i_, Shape::Cond));
        if (!isThrow) {
            // RAISERROR's arguments are inside parentheses; those up to the matching ')' are kept.
            if (toks.empty() || !isOp(toks[0], "(")) syntax("RAISERROR needs (message, severity, state)");
            int depth = 0;
            std::size_t close = 0;
            for (std::size_t k = 0; k < toks.size(); ++k) {
                if (isOp(toks[k], "(")) ++depth;
                if (isOp(toks[k], ")") && --depth == 0) {
                    close = k;
                    break;
                }
            }
            toks = std::vector<Token>(toks.begin() + 1, toks.begin() + static_cast<std::ptrdiff_t>(close));
        }
        // Arguments split at top-level commas only, so a call such as CONCAT(a, b) stays one
        // argument.
        std::vector<std::vector<Token>> args(1);
        int depth = 0;
        for (const Token& k : toks) {
            if (isOp(k, "(")) ++depth;
            if (isOp(k, ")")) --depth;
            if (depth == 0 && isOp(k, ","))
                args.emplace_back();
            else
                args.back().push_back(k);
        }
        if (args.size() < 3) unsupported(isThrow ? "THROW without arguments" : "RAISERROR without severity and state");
        Stmt s;
        // The message is THROW's second argument and RAISERROR's first.
        std::vector<Token> msg = isThrow ? args[1] : args[0];
        // A literal severity of 10 or less is informational and raises nothing; for example
        // RAISERROR('x', 10, 1) only records a construct.
        if (!isThrow && args[1].size() == 1 && args[1][0].kind == Tok::Number &&
            std::atoi(args[1][0].text.c_str()) <= 10) {
            s.construct = "RAISERROR (informational)";
            return s;
        }
        s.kind = Stmt::Kind::Raise;
        s.sql = valueQuery(std::move(msg));
        return s;
    }
};

bool isProcedural(const std::vector<Stmt>& v) {
    // Looks only at the top-level list. A Block or If is itself a kind other than Sql or NoOp, so
    // any of them makes the batch procedural.
    for (const Stmt& s : v)
        if (s.kind != Stmt::Kind::Sql && s.kind != Stmt::Kind::NoOp) return true;
    return false;
}

}  // namespace

void parseProgram(std::vector<Token> toks, const Schema* schema, Program& prog) {
    Parser p(std::move(toks), schema, prog);
    // prog.vars is filled during parsing; procedural is set only after every statement is parsed.
    prog.stmts = p.parseList(false);
    prog.procedural = isProcedural(prog.stmts);
}

}  // namespace tsql::detail

// Lower-casing first gives [Orders] and orders the same key. Clearing the top bit keeps the result
// non-negative, and equal names always give equal keys.
std::int64_t tsql::tableLockKey(std::string_view table) {
    std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
    for (char ch : detail::lower(table)) {
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ULL;
    }
    return static_cast<std::int64_t>(h & 0x7FFFFFFFFFFFFFFFULL);
}
