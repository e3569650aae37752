/*
 * Exercises the customer windows' logic classes against the demo database. The list, search,
 * purchases and note logic build or open SQL, and the fixture's one shared Dataset runs it. The
 * entry logic writes address-book, detail-account and invoice-centre rows through the fixture's
 * connection. column() and keys() reuse that Dataset, so each call closes the previous result and
 * leaves the new one open for later locate() or first() calls. count() and text() read the first
 * cell of a raw query to check the tables directly. The rules test at the end needs no database.
 */
#include "Sessions.h"
#include "gridtest/WidgetFixture.h"

#include "customers/CustomerEntryLogic.h"
#include "customers/CustomerInvoicesLogic.h"
#include "customers/CustomerListLogic.h"
#include "customers/CustomerNoteLogic.h"
#include "customers/CustomerSearchLogic.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <set>

namespace {

// gtest builds a fresh fixture object for every test, so connect() runs and a new Dataset is made
// per test, while SetUpTestSuite runs once for the whole suite.
class CustomerLogicTest : public gridtest::WidgetTest {
protected:
    // The base demo's proformas only (demo files of other windows add theirs from key 3000).
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        // Transactions and relations are deleted before the proformas they point at. Keys from
        // 3000 up are removed, so counts such as one customer's three proformas or the purchase
        // numbers below depend only on the base demo rows.
        sqlite(
            "DELETE FROM _ProformaTranses WHERE prtr_ProformaKey >= 3000; DELETE FROM sh_relations WHERE prkey >= 3000;"
            " DELETE FROM _Proformas WHERE pr_key >= 3000;");
    }
    // Opens the SQL and returns one column of every row; fails the test when the open fails.
    QList<QVariant> column(const QStringList& sql, const char* field) {
        QList<QVariant> out;
        try {
            // close() comes first because list is shared by every call and may still hold the
            // previous query's rows.
            list.close();
            list.setSql(sql);
            list.open();
        } catch (const std::exception& e) {
            // A non-fatal failure that carries the full SQL text. The empty list returned next
            // lets the test go on, so its later expectations fail with this context beside them.
            ADD_FAILURE() << e.what() << "\n" << sql.join(u'\n').toStdString();
            return out;
        }
        // Reads by moving the current row, so list is left open on the last row. Tests rely on
        // this when they call list.first() or list.locate() right after column().
        for (int r = 0; r < list.recordCount(); ++r) {
            list.moveTo(r);
            out.append(list.value(QLatin1String(field)));
        }
        return out;
    }
    // Returns a set, so row order and duplicates drop out of the comparison. Without a field
    // argument it reads ic_key.
    std::set<qint64> keys(const QStringList& sql, const char* field = "ic_key") {
        std::set<qint64> out;
        for (const QVariant& v : column(sql, field)) out.insert(v.toLongLong());
        return out;
    }
    // The query must return at least one row, because the first cell is indexed without a check.
    qint64 count(const std::string& sql) { return rawRows(sql)[0][0].get<qint64>(); }
    std::string text(const std::string& sql) {
        const auto v = rawRows(sql)[0][0];
        // NULL becomes the text "NULL" and strings come back unquoted. Any other value, such as a
        // number, uses its dump() form, so a computed length compares as "36".
        return v.is_null() ? "NULL" : v.is_string() ? v.get<std::string>() : v.dump();
    }

    // conn is declared before list so it exists when list is built on its pointer. Members are
    // destroyed in reverse order, so list goes before conn.
    std::unique_ptr<Connection> conn = connect();
    Dataset list{conn.get()};
};

// The five demo customers C1-C5. DemoOnly cuts results down to these so the hundred generated
// customers do not upset the set comparisons.
const std::set<qint64> kDemoCustomers{301, 302, 303, 304, 305};

std::set<qint64> DemoOnly(const std::set<qint64>& keys) {
    std::set<qint64> out;
    for (qint64 k : keys)
        if (kDemoCustomers.count(k)) out.insert(k);
    return out;
}

TEST_F(CustomerLogicTest, ListShowsTheOwnShopToShopUsersAndEveryShopToTheHeadOffice) {
    struct Case {
        DemoUser user;
        std::set<qint64> demo;
        std::set<qint64> shops;
    };
    const Case cases[] = {
        {DemoUser::Vanak, {301, 302, 303}, {2}},
        {DemoUser::Tajrish, {304, 305}, {3}},
        {DemoUser::HeadOffice, kDemoCustomers, {2, 3}},
    };
    // Each user reads with the same filters and default order, first comparing the visible
    // customers, then the set of shops their rows come from.
    for (const Case& c : cases) {
        Session s;
        FillCustomerSession(s, c.user);
        const CustomerListLogic logic(s);
        CustomerListFilters f;
        // Zero means no row limit, so the whole visible set is compared.
        f.rowLimit = 0;
        EXPECT_EQ(DemoOnly(keys(logic.buildSql(f, CustomerListLogic::defaultOrder()))), c.demo) << int(c.user);
        EXPECT_EQ(keys(logic.buildSql(f, CustomerListLogic::defaultOrder()), "dpt_num"), c.shops) << int(c.user);
    }
    // The row limit: "v.*" without a limit, "top(100) v.*" cuts the head office's 106 customers.
    Session s;
    FillCustomerSession(s, DemoUser::HeadOffice);
    const CustomerListLogic logic(s);
    CustomerListFilters f;
    f.rowLimit = 0;
    // An empty order text still gives a runnable query whose first SQL line holds the select list.
    EXPECT_TRUE(logic.buildSql(f, {}).first().startsWith(QStringLiteral("select v.*,")));
    // Without a limit all 106 head-office rows arrive, which shows that the top(100) case below
    // really cuts rows.
    EXPECT_EQ(column(logic.buildSql(f, {}), "ic_key").size(), 106);
    f.rowLimit = 100;
    EXPECT_TRUE(logic.buildSql(f, {}).first().startsWith(QStringLiteral("select top(100) v.*,")));
    EXPECT_EQ(column(logic.buildSql(f, {}), "ic_key").size(), 100);
    // counts: the customer's proformas; the new demo customers have none.
    f.title = QStringLiteral("رضایی");
    // Each surname matches exactly one customer, so the one-element list checks both the match and
    // that customer's proforma count.
    EXPECT_EQ(column(logic.buildSql(f, {}), "counts"), QList<QVariant>{3});
    f.title = QStringLiteral("نیکان");
    EXPECT_EQ(column(logic.buildSql(f, {}), "counts"), QList<QVariant>{0});
}

TEST_F(CustomerLogicTest, FiltersReadPersianDigitsAndLettersAndKeepQuotesInsideLiterals) {
    Session s;
    FillCustomerSession(s, DemoUser::Vanak);
    const CustomerListLogic listLogic(s);
    const CustomerSearchLogic searchLogic(s);
    struct Case {
        QString mobile, title, code;
        std::set<qint64> list;  // of the five demo customers C1-C5
        std::set<qint64> search;
    };
    // Each case fills mobile, title and code. The last case puts a quote in all three and expects
    // no demo customer, so the query ran with the quotes kept inside its literals.
    const Case cases[] = {
        {QStringLiteral("۰۹۱۲۱۲۳"), {}, {}, {301}, {301}},     // Persian digits
        {QStringLiteral("٠٩١٣٢"), {}, {}, {302}, {302}},       // Arabic-Indic digits
        {{}, QStringLiteral("رضایی"), {}, {301}, {301}},       // Persian yeh typed, Arabic stored
        {{}, QStringLiteral("شرکت آرامش"), {}, {303}, {303}},  // every word must match
        {{}, {}, QStringLiteral("۱۰۰۲۰۰۰۲"), {}, {302}},       // code, search only
        {QStringLiteral("0'1"), QStringLiteral("o'reilly"), QStringLiteral("x'--"), {}, {}},
    };
    for (const Case& c : cases) {
        CustomerListFilters lf;
        lf.rowLimit = 0;
        lf.mobile = c.mobile;
        lf.title = c.title;
        // The list has no code filter, so a case that filters by code is checked on the search
        // side only.
        if (c.code.isEmpty()) {
            EXPECT_EQ(DemoOnly(keys(listLogic.buildSql(lf, CustomerListLogic::defaultOrder()))), c.list)
                << c.mobile.toStdString() << c.title.toStdString();
        }
        // Built in the order code, title, mobile.
        const CustomerSearchFilters sf{c.code, c.title, c.mobile};
        EXPECT_EQ(DemoOnly(keys(searchLogic.buildSql(sf))), c.search) << c.code.toStdString();
    }
    // A quote in every filter: the query still runs (the grid is empty, nothing else happens).
    EXPECT_TRUE(keys(searchLogic.buildSql({QStringLiteral("'"), QStringLiteral("'"), QStringLiteral("'")})).empty());
    // A word with keheh and yeh finds the names stored with the Arabic letters.
    CustomerListFilters lf;
    lf.title = QStringLiteral("کاظمی");
    // Only the key set is compared, so an empty order text is enough. Ten matches are expected
    // despite the letter differences.
    EXPECT_EQ(keys(listLogic.buildSql(lf, {})).size(), 10u);
}

TEST_F(CustomerLogicTest, SearchShowsFiftyCustomersOfTheOwnShopForEveryUser) {
    struct Case {
        DemoUser user;
        int rows;
        std::set<qint64> shops;
    };
    // Vanak's shop has more customers than the cap, so 50 shows the limit. Tajrish's shop holds
    // three, and the head office gets no rows and no shop.
    for (const Case& c :
         {Case{DemoUser::Vanak, 50, {2}}, Case{DemoUser::Tajrish, 3, {3}}, Case{DemoUser::HeadOffice, 0, {}}}) {
        Session s;
        FillCustomerSession(s, c.user);
        const QStringList sql = CustomerSearchLogic(s).buildSql({});
        EXPECT_EQ(column(sql, "ic_key").size(), c.rows) << int(c.user);
        EXPECT_EQ(keys(sql, "dpt_num"), c.shops) << int(c.user);
    }
    // Ordered by name; the chosen row gives the result fields.
    Session s;
    FillCustomerSession(s, DemoUser::Tajrish);
    // The returned column is not needed. The call leaves list open on the search rows, ordered by
    // name.
    column(CustomerSearchLogic(s).buildSql({}), "ic_name");
    // The first row by name for Tajrish is customer 304, whose fields are checked next.
    list.first();
    const auto chosen = ChosenCustomer::current(list);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->key, 304);
    EXPECT_EQ(chosen->detCode, QStringLiteral("10030001"));
    EXPECT_EQ(chosen->mobile, QStringLiteral("09154567890"));
    EXPECT_EQ(chosen->custGroupKey, 0);
    list.close();
    // A closed dataset has no current row, so no chosen customer comes back.
    EXPECT_FALSE(ChosenCustomer::current(list));
}

TEST_F(CustomerLogicTest, PurchasesOfOneCustomerWithTheirSumsAndNumberFilter) {
    const QString order = CustomerInvoicesLogic::defaultOrder();
    struct Case {
        const char* code;
        QString numbers;
        QList<QVariant> nums;
    };
    // Expected pr_Num values follow the default order, which lists 8 before 1. Spaces and Persian
    // digits are accepted. A text that is not a list of numbers, a number belonging to another
    // customer, and a code containing a quote all give no rows.
    const Case cases[] = {
        {"20001", QStringLiteral("1,8"), {8, 1}},
        {"20001", QStringLiteral(" 1, 8 "), {8, 1}},
        {"20001", QStringLiteral("۱,۸"), {8, 1}},
        {"20001", {}, {8, 2, 1}},
        {"20001", QStringLiteral("1;delete from _Proformas"), {}},
        {"20001", QStringLiteral("3"), {}},  // another customer's proforma
        {"2000'1", {}, {}},
    };
    for (const Case& c : cases) {
        CustomerInvoiceFilters f;
        f.rowLimit = 0;
        f.numbers = c.numbers;
        EXPECT_EQ(column(CustomerInvoicesLogic::buildSql(QLatin1String(c.code), f, order), "pr_Num"), c.nums)
            << c.numbers.toStdString();
    }
    CustomerInvoiceFilters f;
    f.rowLimit = 0;
    // Only list's rows matter here, so locate can pick single proformas and read their derived
    // columns.
    column(CustomerInvoicesLogic::buildSql(QStringLiteral("30001"), f, order), "pr_Num");
    ASSERT_TRUE(list.locate(QStringLiteral("pr_Num"), 10));
    EXPECT_EQ(list.field(QStringLiteral("sh_payamount")).asFloat(), 125000000.0);
    ASSERT_TRUE(list.locate(QStringLiteral("pr_Num"), 4));
    EXPECT_EQ(list.field(QStringLiteral("flags")).asString(), QStringLiteral("4"));
    column(CustomerInvoicesLogic::buildSql(QStringLiteral("20002"), f, order), "pr_Num");
    ASSERT_TRUE(list.locate(QStringLiteral("pr_Num"), 11));
    // A negative remainder comes through as is.
    EXPECT_EQ(list.field(QStringLiteral("rem_fee")).asFloat(), -4500000.0);
    // These two columns are only checked for presence, not for their values.
    EXPECT_GE(list.fieldIndex(QStringLiteral("Printed")), 0);
    EXPECT_GE(list.fieldIndex(QStringLiteral("counts")), 0);
}

TEST_F(CustomerLogicTest, NoteWritesOnlyTheNoteOfAProformaThatWasRead) {
    Dataset note(conn.get());
    // Reads proforma 7 into the local dataset; the one-row check makes sure the edit below changes
    // an existing row.
    CustomerNoteLogic::open(note, 7);
    ASSERT_EQ(note.recordCount(), 1);
    // Description and customer key are read before the save, to prove the save writes no other
    // column.
    const std::string before = text("select pr_Desc || '|' || pr_CustKey from _Proformas where pr_key = 7");
    note.edit();
    // Persian text, a digit and single quotes in one note cover quoting on the way in and back.
    const QString typed = QStringLiteral("بعد از ساعت 5 تماس بگیرید؛ کوچه 'یاس'");
    note.setValue(QStringLiteral("pr_DeliveryAddr"), typed);
    EXPECT_TRUE(CustomerNoteLogic::save(note));
    EXPECT_EQ(text("select pr_DeliveryAddr from _Proformas where pr_key = 7"), typed.toStdString());
    EXPECT_EQ(text("select pr_Desc || '|' || pr_CustKey from _Proformas where pr_key = 7"), before);

    // A proforma that is gone: nothing to edit, and a typed note never becomes a new proforma.
    const qint64 proformas = count("select count(*) from _Proformas");
    // With no such proforma the dataset is empty, so edit() starts an insert, and save() must
    // refuse to post it.
    CustomerNoteLogic::open(note, 999999);
    EXPECT_EQ(note.recordCount(), 0);
    note.edit();
    note.setValue(QStringLiteral("pr_DeliveryAddr"), typed);
    EXPECT_FALSE(CustomerNoteLogic::save(note));
    EXPECT_EQ(count("select count(*) from _Proformas"), proformas);
}

TEST_F(CustomerLogicTest, WorkingHoursRefuseANewCustomerWithTheShopsHours) {
    Session s;
    FillCustomerSession(s, DemoUser::Tajrish);
    const CustomerListLogic logic(s);
    // Both ends are inclusive: 9:00 and 21:00 pass, while a minute outside either end returns
    // Tajrish's hours as a refusal.
    EXPECT_EQ(logic.workHoursRefusal(QTime(21, 1)), QStringLiteral("ساعت کار فروشگاه از 09:00 تا 21:00 است."));
    EXPECT_EQ(logic.workHoursRefusal(QTime(8, 59)), QStringLiteral("ساعت کار فروشگاه از 09:00 تا 21:00 است."));
    EXPECT_TRUE(logic.workHoursRefusal(QTime(21, 0)).isEmpty());
    EXPECT_TRUE(logic.workHoursRefusal(QTime(9, 0)).isEmpty());
}

// ---- the entry dialog's writes ----

class CustomerEntryTest : public CustomerLogicTest {
protected:
    // A complete record with a fixed national id, mobile, address, phone and area code; tests
    // change only the names or override single fields.
    static CustomerRecord person(const QString& name, const QString& surname) {
        CustomerRecord r;
        r.name = name;
        r.surname = surname;
        r.nationalId = QStringLiteral("0011223344");
        r.mobile = QStringLiteral("09121110000");
        r.address = QStringLiteral("تهران، ونک، کوچه یکم");
        r.phone = QStringLiteral("88112233");
        r.areaCode = QStringLiteral("021");
        return r;
    }
    // Total rows across the three tables a new customer writes to, so one number shows whether
    // anything was inserted.
    qint64 rowsOfAllThree() {
        return count(
            "select (select count(*) from _AddressBook) + (select count(*) from _Dets) + "
            "(select count(*) from _InvCenters)");
    }
    // Built on the base class's connection, which is initialized before this derived-class member.
    CustomerEntryLogic entry{*conn};
};

TEST_F(CustomerEntryTest, NewCustomerIsThreeLinkedRowsNumberedUnderTheirParentsInOneRequest) {
    struct Case {
        qint64 detParent, icParent;
        int detNum, icNum;
        const char* detCode;
        const char* icCode;
        qint64 dept;
    };
    // The codes end in the new number padded to four digits: 104 gives 10020104 and 20104, while 1
    // under the empty parents gives 10010001 and 10001. The department differs per case as well.
    const Case cases[] = {
        {3, 200, 104, 104, "10020104", "20104", 2},  // after C1-C3 and the hundred demo customers
        {2, 100, 1, 1, "10010001", "10001", 1},      // the head office's empty parents
    };
    for (const Case& c : cases) {
        const auto made =
            entry.create(person(QStringLiteral("کیوان"), QStringLiteral("یکتا")), c.detParent, c.icParent);
        // ASSERT ends the test at the first failed create and prints the logic's own error text.
        ASSERT_TRUE(made) << entry.lastError().toStdString();
        EXPECT_EQ(made->detCode, QLatin1String(c.detCode));
        EXPECT_EQ(made->icCode, QLatin1String(c.icCode));
        const std::string det = std::to_string(made->detKey), ic = std::to_string(made->icKey),
                          ab = std::to_string(made->abKey);
        EXPECT_EQ(count("select det_Num from _Dets where det_Key = " + det), c.detNum);
        EXPECT_EQ(count("select ic_Num from _InvCenters where ic_Key = " + ic), c.icNum);
        EXPECT_EQ(count("select det_Dept from _Dets where det_Key = " + det), c.dept);
        // Linked: invoice centre -> detail account -> address-book entry.
        EXPECT_EQ(count("select count(*) from _InvCenters i join _Dets d on d.det_Key = i.ic_DetKey "
                        "where i.ic_Key = " +
                        ic + " and d.det_AddressBookKey = " + ab),
                  1);
        // Persian letters as typed in the address book, Arabic in the accounting rows.
        EXPECT_EQ(text("select ab_Name || ' ' || ab_SurnameFirm from _AddressBook where ab_key = " + ab), "کیوان یکتا");
        EXPECT_EQ(text("select det_Name from _Dets where det_Key = " + det), "كيوان يكتا");
        // The invoice centre's other name holds the address, also turned into Arabic letters.
        EXPECT_EQ(text("select ic_Name || '|' || ic_OName from _InvCenters where ic_Key = " + ic),
                  "كيوان يكتا|تهران، ونك، كوچه يكم");
        // The detail account's government code holds the mobile number.
        EXPECT_EQ(text("select det_GovCode from _Dets where det_Key = " + det), "09121110000");
        // A GUID in its 36-character text form.
        EXPECT_EQ(text("select length(ab_GUID) from _AddressBook where ab_key = " + ab), "36");
        EXPECT_EQ(count("select ic_Roles from _InvCenters where ic_Key = " + ic), 5);
    }
    // The audit log: the three inserts travelled in one request.
    QFile log(dbtest::toQ((gateway->dataDir() / "sqlgate.log").string()));
    QByteArray lines;
    QElapsedTimer waited;
    waited.start();
    int requests = 0;
    // The log may lag behind the calls. The loop polls every 20 ms for up to 10 seconds until both
    // creates' address-book inserts appear, and retries whenever the file cannot be opened yet.
    do {
        QThread::msleep(20);
        if (!log.open(QIODevice::ReadOnly)) continue;
        lines = log.readAll();
        log.close();
        // One address-book insert per create; the two cases give two.
        requests = int(lines.count("insert into _AddressBook"));
    } while (requests < 2 && waited.elapsed() < 10000);
    EXPECT_EQ(requests, 2);
    // Each logged line with the address-book insert must also hold the other two inserts, so all
    // three went in one request.
    for (const QByteArray& line : lines.split('\n'))
        if (line.contains("insert into _AddressBook")) {
            EXPECT_TRUE(line.contains("insert into _Dets") && line.contains("insert into _InvCenters"))
                << line.toStdString();
            EXPECT_FALSE(line.contains("0011223344"));  // values travel as parameters
        }
}

TEST_F(CustomerEntryTest, QuotesAndPersianDigitsRoundTripUnchanged) {
    CustomerRecord r = person(QStringLiteral("O'Brien"), QStringLiteral("د'آرسی"));
    r.address = QStringLiteral("کوچه 'ستاره'; drop table _Dets; --");
    r.nationalId = QStringLiteral("00'1");
    // Persian digits typed in the mobile are stored as ASCII digits in both the address book and
    // the detail account.
    r.mobile = QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹");
    r.ecoCode = QStringLiteral("'");
    r.isFirm = 1;
    r.gender = 2;
    const auto made = entry.create(r, 3, 200);
    ASSERT_TRUE(made) << entry.lastError().toStdString();
    const std::string ab = std::to_string(made->abKey);
    EXPECT_EQ(text("select ab_Name || '|' || ab_SurnameFirm || '|' || ab_Address || '|' || ab_NationalId || '|' || "
                   "ab_EcoCode || '|' || ab_CellPhoneNum || '|' || ab_IsFirm || '|' || ab_Gender from _AddressBook "
                   "where ab_key = " +
                   ab),
              "O'Brien|د'آرسی|کوچه 'ستاره'; drop table _Dets; --|00'1|'|09123456789|1|2");
    EXPECT_EQ(text("select det_GovCode from _Dets where det_Key = " + std::to_string(made->detKey)), "09123456789");
    // And edited back with quotes again.
    r.surname = QStringLiteral("it's");
    // A 500-character address checks that nothing is cut on the way to the accounting rows.
    r.address = QString(500, QChar(u'آ'));  // the whole address, never cut
    ASSERT_TRUE(entry.update(r, made->abKey, made->detKey, made->icKey)) << entry.lastError().toStdString();
    EXPECT_EQ(text("select ab_SurnameFirm from _AddressBook where ab_key = " + ab), "it's");
    EXPECT_EQ(count("select length(ic_OName) from _InvCenters where ic_Key = " + std::to_string(made->icKey)), 500);
    EXPECT_EQ(count("select length(det_OtherName) from _Dets where det_Key = " + std::to_string(made->detKey)), 500);
}

TEST_F(CustomerEntryTest, AMissingParentWritesNothing) {
    const qint64 before = rowsOfAllThree();
    // The highest key is checked beside the row total, so a row added while another disappeared
    // would still show.
    const qint64 lastAb = count("select max(ab_key) from _AddressBook");
    // Zero or unknown keys on each side in turn, then both zero; each must be refused before any
    // row is written.
    for (auto [det, ic] : {std::pair<qint64, qint64>{0, 200}, {999, 200}, {3, 0}, {3, 999}, {0, 0}}) {
        EXPECT_FALSE(entry.create(person(QStringLiteral("نام"), QStringLiteral("خانوادگی")), det, ic))
            << det << " " << ic;
        // Every refusal leaves a message to show.
        EXPECT_FALSE(entry.lastError().isEmpty());
    }
    EXPECT_EQ(rowsOfAllThree(), before);
    EXPECT_EQ(count("select max(ab_key) from _AddressBook"), lastAb);
}

TEST_F(CustomerEntryTest, EditCopiesNameAddressAndMobileOnlyToTheCustomersOwnRows) {
    const auto made = entry.create(person(QStringLiteral("سارا"), QStringLiteral("نوری")), 3, 200);
    ASSERT_TRUE(made);
    CustomerRecord r = person(QStringLiteral("سارا"), QStringLiteral("نیکوکار"));
    r.mobile = QStringLiteral("09351112222");
    r.address = QStringLiteral("ونک، کوچه دوم");
    const std::string det = std::to_string(made->detKey), ic = std::to_string(made->icKey);
    // One text that joins the address-book surname with the detail and invoice-centre columns the
    // edit may touch, so a single comparison covers all three rows.
    const std::string state =
        "select (select ab_SurnameFirm from _AddressBook where ab_key = " + std::to_string(made->abKey) +
        ") || '|' || det_Name || '|' || det_OtherName || '|' || det_GovCode || '|' || ic_Name || '|' || "
        "ic_OName from _Dets, _InvCenters where det_Key = " +
        det + " and ic_Key = " + ic;
    const std::string original = text(state);
    // Keys that do not belong together: nothing changes.
    struct Keys {
        qint64 ab, det, ic;
    };
    // Each set mixes the new customer's keys with a foreign one: another detail account (14),
    // customer 301's invoice centre, address-book row 1, or an address-book key that does not
    // exist.
    for (const Keys& k : {Keys{made->abKey, 14, made->icKey}, Keys{made->abKey, made->detKey, 301},
                          Keys{1, made->detKey, made->icKey}, Keys{999999, made->detKey, made->icKey}}) {
        EXPECT_FALSE(entry.update(r, k.ab, k.det, k.ic)) << k.ab << " " << k.det << " " << k.ic;
        EXPECT_EQ(text(state), original);
    }
    // Address-book row 1 belongs to another customer and still holds its stored surname, so the
    // refused call with key 1 wrote nothing there.
    EXPECT_EQ(text("select ab_SurnameFirm from _AddressBook where ab_key = 1"), "رضايي");
    ASSERT_TRUE(entry.update(r, made->abKey, made->detKey, made->icKey)) << entry.lastError().toStdString();
    // The address book keeps the surname as typed. det_Name and ic_Name are name and surname in
    // Arabic letters, the two other-name columns hold the address, and det_GovCode holds the new
    // mobile.
    EXPECT_EQ(text(state), "نیکوکار|سارا نيكوكار|ونك، كوچه دوم|09351112222|سارا نيكوكار|ونك، كوچه دوم");
}

TEST_F(CustomerEntryTest, TwoClientsCreatingAtOnceGetDistinctNumbersAndTheirOwnRows) {
    // Each thread opens its own Connection, since one Connection refuses a call that arrives
    // during another one instead of running both.
    const auto work = [](int client, QStringList* codes, QString* error) {
        Connection c;
        dbtest::openDemoConnection(c, *gateway);
        CustomerEntryLogic logic(c);
        // Twenty creates per thread under the same parents 4 and 300; the first failure records
        // its error and stops that thread.
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("م%1_%2").arg(client).arg(i);
            const auto made = logic.create(person(name, QStringLiteral("همزمان")), 4, 300);
            if (!made) {
                *error = logic.lastError();
                return;
            }
            codes->append(made->detCode + u'/' + made->icCode);
        }
    };
    QStringList codes[2];
    QString errors[2];
    QThread* threads[2];
    for (int t = 0; t < 2; ++t) {
        // QThread::create passes the client number and the addresses of that thread's own result
        // slots, so the threads never write the same list.
        threads[t] = QThread::create(work, t, &codes[t], &errors[t]);
        threads[t]->start();
    }
    for (QThread* t : threads) {
        // Waits before deleting, so no thread object is destroyed while it runs.
        t->wait();
        delete t;
    }
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();
    const QSet<QString> distinct(codes[0].begin(), codes[0].end());
    // The sum reaches 40 only if neither thread repeated a code; the next line rules out codes
    // shared between them.
    EXPECT_EQ(distinct.size() + QSet<QString>(codes[1].begin(), codes[1].end()).size(), 40);
    EXPECT_FALSE(distinct.intersects(QSet<QString>(codes[1].begin(), codes[1].end())));
    // Every detail account points at its own address-book entry, with that entry's name.
    EXPECT_EQ(
        count("select count(*) from _Dets d join _AddressBook a on a.ab_key = d.det_AddressBookKey "
              "where d.det_ParentKey = 4 and a.ab_SurnameFirm = 'همزمان' and d.det_Name = a.ab_Name || ' همزمان'"),
        40);
    // Every number under the two parents is unique, rows made before this test included.
    EXPECT_EQ(count("select count(distinct det_Num) from _Dets where det_ParentKey = 4"),
              count("select count(*) from _Dets where det_ParentKey = 4"));
    EXPECT_EQ(count("select count(distinct ic_Num) from _InvCenters where ic_ParentKey = 300"),
              count("select count(*) from _InvCenters where ic_ParentKey = 300"));
}

TEST(CustomerEntryRules, RequiredFieldsInOrderWithTheirMessages) {
    CustomerRecord full;
    full.name = QStringLiteral("علی");
    full.surname = QStringLiteral("رضایی");
    full.nationalId = QStringLiteral("001");
    full.mobile = QStringLiteral("0912");
    full.address = QStringLiteral("ونک");
    // The full record fills only the five required fields, so phone and the other fields are not
    // required.
    EXPECT_FALSE(CustomerEntryLogic::firstMissing(full));
    struct Case {
        QString CustomerRecord::*field;
        int index;
        const char* message;
    };
    const Case cases[] = {
        {&CustomerRecord::name, 0, "لطفا نام را وارد کنید."},
        {&CustomerRecord::surname, 1, "لطفا  نام خانوادگی را وارد کنید."},
        {&CustomerRecord::nationalId, 2, "لطفا کد ملی را وارد کنید."},
        {&CustomerRecord::mobile, 3, "لطفا شماره موبایل را وارد کنید."},
        {&CustomerRecord::address, 4, "لطفا آدرس را وارد کنید."},
    };
    for (const Case& c : cases) {
        CustomerRecord r = full;
        // Two spaces count as missing, so blank text is treated the same as empty text.
        r.*c.field = QStringLiteral("  ");
        const auto missing = CustomerEntryLogic::firstMissing(r);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->field, c.index);
        EXPECT_EQ(missing->message, QString::fromUtf8(c.message));
        // The index in the result points at a CustomerFields entry with a field name.
        EXPECT_EQ(QLatin1String(CustomerFields()[c.index].field).isEmpty(), false);
    }
    // Two empty: the first in order wins.
    CustomerRecord r = full;
    r.mobile.clear();
    r.surname.clear();
    // Surname (1) comes before mobile (3) in the required order, so 1 is reported.
    EXPECT_EQ(CustomerEntryLogic::firstMissing(r)->field, 1);
    EXPECT_EQ(CustomerEntryLogic::modeOf(3), CustomerEntryLogic::Edit);
}

}  // namespace
