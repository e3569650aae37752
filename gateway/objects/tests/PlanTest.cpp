// Query plans of the statements the client sends, on a scale database: no statement may read a
// table that grows with the business from end to end, unless its entry says it reads all of it
// (a list of every row, or a sort over a computed column), or it has a row limit and walks an
// index in the order of its ORDER BY (it stops after its rows). The statements live in
// plans/*.sql, one file per window, so that each window adds its own.
//
// Entry format (statements end with a line "GO"):
//   -- name: what the window does
//   -- reads all of: _Proformas       (optional: tables the statement may scan whole, and why)
//   -- ordered by an index            (optional: the ORDER BY must walk an index, no sort)
//   -- variants: a | b                (optional: the text's {variant} is replaced by each, in turn)
//   <the T-SQL text as the client sends it, values filled in; :params may stay>
//   GO
#include "TestDb.h"

#include "tsql/Engine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using objects::test::TestDb;
namespace fs = std::filesystem;

namespace {

// Tables whose rows grow with proformas, goods, customers or vouchers.
const std::set<std::string> kGrowing = {
    "_Proformas",
    "_ProformaTranses",
    "_InvPreArts",
    "_InvPreTranses",
    "_Arts",
    "_Transes",
    "_CFCDocs",
    "_SalesArts",
    "_SalesTranses",
    "_AddressBook",
    "_Dets",
    "_InvCenters",
    "_Mats",
    "_TariffLines",
    "_InvArts",
    "_InvTranses",
    "sh_Sales",
    "sh_moadian",
    "sh_CustomerPay",
    "sh_PrintProformas",
    "sh_relations",
    "sh_BossDiscount",
    "sh_BossDiscountItems",
    "sh_ProformaTotals",
    "sh_ProformaList",
    "sh_moadianImport",
};

struct Entry {
    std::string file, name, text;
    std::set<std::string> readsAll;
    bool ordered = false;
    std::vector<std::string> variants;
};

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::vector<std::string> splitList(const std::string& s, char separator = ',') {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, separator))
        if (!trim(item).empty()) out.push_back(trim(item));
    return out;
}

std::vector<Entry> readEntries() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(VEZURED_PLAN_DIR))
        if (e.path().extension() == ".sql") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<Entry> entries;
    for (const fs::path& f : files) {
        std::ifstream in(f);
        std::string line;
        Entry cur;
        cur.file = f.filename().string();
        auto starts = [&line](const char* p) { return line.rfind(p, 0) == 0; };
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (trim(line) == "GO") {
                if (trim(cur.text).empty()) throw std::runtime_error(cur.file + ": an empty entry before GO");
                entries.push_back(cur);
                cur = Entry{};
                cur.file = f.filename().string();
            } else if (starts("-- name:")) {
                cur.name = trim(line.substr(8));
            } else if (starts("-- reads all of:")) {
                std::string tables = line.substr(16);
                tables = tables.substr(0, tables.find('('));
                for (const auto& t : splitList(tables)) cur.readsAll.insert(t);
            } else if (starts("-- ordered by an index")) {
                cur.ordered = true;
            } else if (starts("-- variants:")) {
                cur.variants = splitList(line.substr(12), '|');
            } else if (starts("--") && cur.text.empty()) {
                // a comment about the entry
            } else {
                cur.text += line + "\r\n";
            }
        }
        if (!trim(cur.text).empty()) throw std::runtime_error(cur.file + ": the last entry has no GO");
    }
    return entries;
}

// The statements of a translated text (the translator joins them with ";\n").
std::vector<std::string> statements(const std::string& sqlite) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = sqlite.find(";\n", from)) != std::string::npos; from = at + 2)
        out.push_back(sqlite.substr(from, at - from));
    if (trim(sqlite.substr(from)).size()) out.push_back(sqlite.substr(from));
    return out;
}

struct Plan {
    std::set<std::string> scanned;  // tables read from end to end (directly or through an index)
    std::set<std::string> walked;   // of those, the ones read through an index
    bool sorts = false;             // an ORDER BY through a temporary b-tree
    std::string text;               // EXPLAIN QUERY PLAN, for the failure message
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Table names by alias, from the view definitions and the statement: "FROM _Proformas p",
// "JOIN _Arts AS a". One alias may stand for several tables in different views.
std::multimap<std::string, std::string> aliases(const TestDb& t, const std::string& sql) {
    std::multimap<std::string, std::string> out;
    std::string text = sql;
    for (const auto& row : t.query("SELECT sql FROM sqlite_schema WHERE type = 'view'").rows) text += "\n" + row[0];
    static const std::regex ref(R"((?:from|join)\s+(\w+)\s+(?:as\s+)?(\w+))", std::regex::icase);
    for (std::sregex_iterator i(text.begin(), text.end(), ref), e; i != e; ++i)
        out.emplace(lower((*i)[2].str()), lower((*i)[1].str()));
    return out;
}

// "SCAN x" and "SCAN x USING [COVERING] INDEX i" read a table whole (SEARCH lines use a key, but
// for an open key range). x is a table or an alias; an alias is resolved among the tables the
// program rewinds or seeks.
Plan planOf(const TestDb& t, const std::string& sql) {
    Plan plan;
    std::map<std::string, std::string> tableOf;  // lower-case table or index name -> table
    for (const auto& row : t.query("SELECT name, tbl_name FROM sqlite_schema WHERE type IN ('table', 'index')").rows)
        tableOf[lower(row[0])] = row[1];
    std::set<std::string> rewound;
    std::map<std::string, std::string> cursorRoot;
    for (const auto& row : t.query("EXPLAIN " + sql).rows) {
        const std::string& op = row[1];
        if ((op == "OpenRead" || op == "OpenWrite") && row[4] == "0") cursorRoot[row[2]] = row[3];
        if ((op == "Rewind" || op == "Last" || op == "SeekGT" || op == "SeekLT") && cursorRoot.count(row[2]))
            rewound.insert(t.value("SELECT tbl_name FROM sqlite_schema WHERE rootpage = " + cursorRoot[row[2]]));
    }
    // A key range open at one end ("pr_Key > 0") reads from that key to the end of the table.
    static const std::regex scan(
        R"(^(?:SCAN (\w+)(?: USING (?:COVERING )?INDEX (\w+))?|SEARCH (\w+) USING INTEGER PRIMARY KEY \(rowid[<>]\?\)$))");
    std::multimap<std::string, std::string> byAlias;
    bool aliasesRead = false;
    for (const auto& row : t.query("EXPLAIN QUERY PLAN " + sql).rows) {
        const std::string& detail = row[3];
        plan.text += detail + "\n";
        if (detail.find("TEMP B-TREE FOR ORDER BY") != std::string::npos ||
            detail.find("TEMP B-TREE FOR RIGHT PART OF ORDER BY") != std::string::npos)
            plan.sorts = true;
        std::smatch m;
        if (!std::regex_search(detail, m, scan)) continue;
        const std::string name = lower(m[1].matched ? m[1].str() : m[3].str()), index = lower(m[2].str());
        if (!index.empty() && tableOf.count(index)) {
            plan.scanned.insert(tableOf[index]);
            plan.walked.insert(tableOf[index]);
        } else if (tableOf.count(name)) {
            plan.scanned.insert(tableOf[name]);
        } else {
            if (!aliasesRead) byAlias = aliases(t, sql), aliasesRead = true;
            std::vector<std::string> candidates;
            for (auto [i, e] = byAlias.equal_range(name); i != e; ++i)
                if (tableOf.count(i->second)) candidates.push_back(tableOf[i->second]);
            bool found = false;
            for (const std::string& c : candidates)
                if (rewound.count(c)) plan.scanned.insert(c), found = true;
            if (!found)
                for (const std::string& c : candidates) plan.scanned.insert(c);
        }
    }
    return plan;
}

class Plans : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = new TestDb(false);
        objects::generateScaleData(db_->db(), 3000);
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    static TestDb* db_;
};
TestDb* Plans::db_ = nullptr;

}  // namespace

TEST_F(Plans, NoStatementOfTheClientReadsAGrowingTableWhole) {
    tsql::Engine engine;
    objects::registerProcedures(engine);
    tsql::prepareSqliteConnection(db_->db());
    std::vector<Entry> entries = readEntries();
    ASSERT_FALSE(entries.empty());
    for (const Entry& e : entries) {
        std::vector<std::string> texts;
        if (e.variants.empty()) texts.push_back(e.text);
        for (const std::string& variant : e.variants) {
            std::string text = e.text;
            const std::size_t at = text.find("{variant}");
            if (at == std::string::npos)
                throw std::runtime_error(e.file + ": " + e.name + " has variants but no {variant}");
            text.replace(at, 9, variant);
            texts.push_back(text);
        }
        for (const std::string& text : texts) {
            const std::string where = e.file + ": " + e.name + "\n" + text;
            std::string sqlite;
            try {
                sqlite = engine.translate(text, db_->conn());
            } catch (const std::exception& ex) {
                ADD_FAILURE() << where << "\ncannot translate: " << ex.what();
                continue;
            }
            for (const std::string& stmt : statements(sqlite)) {
                Plan plan;
                try {
                    plan = planOf(*db_, stmt);
                } catch (const std::exception& ex) {
                    ADD_FAILURE() << where << "\ncannot plan: " << ex.what();
                    continue;
                }
                // A limited statement that walks an index in its ORDER BY stops after its rows.
                const bool limited = stmt.find("LIMIT") != std::string::npos && !plan.sorts;
                for (const std::string& table : plan.scanned)
                    if (kGrowing.count(table) && !e.readsAll.count(table) && !(limited && plan.walked.count(table)))
                        ADD_FAILURE() << where << "\nreads all of " << table << ":\n" << plan.text;
                if (e.ordered && plan.sorts)
                    ADD_FAILURE() << where << "\nsorts instead of walking an index:\n" << plan.text;
            }
        }
    }
}
