// The procedures the client runs with EXEC. Each one checks what it needs first and raises an error
// the client shows; it runs inside its own savepoint, so a failure leaves nothing behind even when
// the caller carries on with its transaction.
#include "Db.h"
#include "Internal.h"
#include "objects/Objects.h"
#include "tsql/SqliteBackend.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

namespace objects {

namespace detail {

namespace {

using db::Stmt;
using Key = std::int64_t;

[[noreturn]] void fail(const std::string& message) { throw tsql::Error(tsql::errclass::Sql, message); }

double argNumber(const Args& args, std::size_t i) {
    if (i >= args.size()) fail("تعداد پارامترهای روال کافی نیست.");
    const tsql::Value& v = args[i];
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<std::string>(&v)) {
        try {
            std::size_t used = 0;
            double d = std::stod(*p, &used);
            if (used == p->size()) return d;
        } catch (const std::exception&) {
        }
    }
    fail("پارامتر " + std::to_string(i + 1) + " روال عدد معتبر نیست.");
}

Key argKey(const Args& args, std::size_t i) {
    double d = argNumber(args, i);
    if (d != std::floor(d)) fail("پارامتر " + std::to_string(i + 1) + " روال باید عدد صحیح باشد.");
    return static_cast<Key>(d);
}

// Whole rials, halves to the even neighbour.
std::int64_t divideHalfEven(std::int64_t n, std::int64_t d) {
    std::int64_t q = n / d, r = n % d;
    if (r < 0) r = -r;
    std::int64_t sign = n < 0 ? -1 : 1;
    if (2 * r > d || (2 * r == d && (q % 2 != 0))) q += sign;
    return q;
}

void bindOptional(Stmt& s, int index, std::optional<Key> v) {
    if (v)
        s.bind(index, *v);
    else
        s.bindNull(index);
}

// Before a max()+1 number of `table`: on a server database writers of the same table take turns
// until commit (the lock a locking hint on the table takes), so two units never draw one number.
// The embedded database has a single writer already.
void lockNumbering(tsql::Connection& db, std::string_view table) {
    if (db.dialect() != tsql::Dialect::Postgres) return;
    db::exec(db, "SELECT pg_advisory_xact_lock(" + std::to_string(tsql::tableLockKey(table)) + ")");
}

// The calendar row of a day: canonical midnight text and Solar year.
struct Day {
    std::string mdate;
    int year = 0;
};

std::optional<Day> dayOfSolar(tsql::Connection& db, const std::string& sdate) {
    Stmt s(db, "SELECT mdate, yy FROM sh_Calendar WHERE sdate = ?1");
    s.bind(1, sdate);
    if (!s.step()) return std::nullopt;
    return Day{s.text(0), static_cast<int>(s.int64(1))};
}

Day dayOf(solar::Date today) { return Day{solar::isoMidnight(today), solar::toSolar(today).y}; }

// Inserts a voucher header and returns its key; art_Num runs per Solar year.
Key insertArt(tsql::Connection& db, const Day& day, int kind, Key dept, const std::string& desc,
              std::optional<Key> creator, std::optional<Key> refNum = std::nullopt) {
    lockNumbering(db, "_Arts");
    Stmt s(db,
           "INSERT INTO _Arts (art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator,"
           " art_RefNum) VALUES ((SELECT coalesce(max(art_Num), 0) + 1 FROM _Arts WHERE art_Year = ?1), ?1, ?2, 0,"
           " ?3, ?4, ?5, ?6, ?7)");
    s.bind(1, day.year).bind(2, day.mdate).bind(3, kind).bind(4, dept).bind(5, desc);
    bindOptional(s, 6, creator);
    bindOptional(s, 7, refNum);
    s.run();
    return db::insertedKey(db, "_Arts");
}

// ---- sh_GenerateInvArts @prkey: the warehouse request of a proforma being edited --------------

const char* const kRequestLines =
    " FROM _ProformaTranses t WHERE t.prtr_ProformaKey = ?1 AND t.prtr_TransKind = 0"
    " AND t.prtr_MatKey > 0 AND t.prtr_Amount > 0";

void generateInvArts(tsql::Connection& db, const Args& args, solar::Date today) {
    Key pr = argKey(args, 0);
    Stmt h(db, "SELECT pr_OCNationalId2, pr_CustKey, pr_Series, pr_Num, pr_Dept FROM _Proformas WHERE pr_key = ?1");
    h.bind(1, pr);
    if (!h.step()) fail("پیش فاکتور یافت نشد.");
    if (h.text(0) != "1") fail("درخواست انبار فقط برای پیش فاکتور فاقد درخواست صادر می شود.");
    if (h.int64(1) <= 0) fail("مشتری پیش فاکتور مشخص نشده است.");
    Key series = h.int64(2), dept = h.int64(4);
    std::string title = std::to_string(series) + "/" + h.text(3);

    Stmt lines(db, std::string("SELECT count(*), coalesce(sum(CASE WHEN NOT EXISTS (SELECT 1 FROM _Stocks s"
                               " WHERE s.st_key = t.prtr_OtherNum) THEN 1 ELSE 0 END), 0)") +
                       kRequestLines);
    lines.bind(1, pr);
    lines.step();
    if (lines.int64(0) == 0) fail("پیش فاکتور کالایی برای درخواست انبار ندارد.");
    if (lines.int64(1) > 0) fail("انبار برداشت یکی از ردیف های پیش فاکتور معتبر نیست.");

    lockNumbering(db, "_InvPreArts");
    Stmt ins(db,
             "INSERT INTO _InvPreArts (ipart_num, ipart_Series, ipart_Date, ipart_Dept, ipart_PrKey, ipart_CustKey,"
             " ipart_Desc) SELECT coalesce(max(ipart_num), 0) + 1, ?1, ?2, ?3, ?4,"
             " (SELECT pr_CustKey FROM _Proformas WHERE pr_key = ?4), ?5 FROM _InvPreArts WHERE ipart_Series = ?1");
    ins.bind(1, series).bind(2, solar::isoMidnight(today)).bind(3, dept).bind(4, pr);
    ins.bind(5, "درخواست انبار پیش فاکتور " + title);
    ins.run();
    Key request = db::insertedKey(db, "_InvPreArts");

    Stmt copy(db,
              std::string("INSERT INTO _InvPreTranses (iptr_InvPreArtKey, iptr_Order, iptr_MatKey, iptr_Amount,"
                          " iptr_StockKey, iptr_PrTransKey, iptr_Reserved)"
                          " SELECT ?2, t.prtr_Order, t.prtr_MatKey, t.prtr_Amount, t.prtr_OtherNum, t.prtr_Key, 0") +
                  kRequestLines + " ORDER BY t.prtr_Order, t.prtr_Key");
    copy.bind(1, pr).bind(2, request).run();

    // Also covers a proforma whose link row was never made, and a stale link after back-to-edit.
    Stmt link(db,
              "INSERT INTO sh_relations (prkey, prinvkey) VALUES (?1, ?2)"
              " ON CONFLICT (prkey) DO UPDATE SET prinvkey = excluded.prinvkey");
    link.bind(1, pr).bind(2, request).run();
    Stmt state(db, "UPDATE _Proformas SET pr_OCNationalId2 = '2' WHERE pr_key = ?1");
    state.bind(1, pr).run();
}

// ---- sh_GenerateBossDiscount @prkey, @amount (rials / 100), @user, @kind ----------------------
// Kind 12 (management discount) holds one current value per proforma: a new call replaces it.
// Kind 11 (write-off of a remainder) accumulates and may be negative (an overpayment).

void generateBossDiscount(tsql::Connection& db, const Args& args, solar::Date today) {
    Key pr = argKey(args, 0);
    double amount = argNumber(args, 1);
    Key user = argKey(args, 2);
    Key kind = argKey(args, 3);
    if (kind != 11 && kind != 12) fail("نوع تخفیف مدیریتی باید 11 یا 12 باشد.");
    if (!db::queryInt(db, "SELECT 1 FROM _Proformas WHERE pr_key = ?1", pr)) fail("پیش فاکتور یافت نشد.");
    std::string sdate = solar::solarText(solar::toSolar(today));

    if (kind == 12) {
        Stmt del(db, "DELETE FROM sh_BossDiscountItems WHERE bdi_prkey = ?1 AND bdi_kind = 12");
        del.bind(1, pr).run();
    }
    if (amount != 0) {
        Stmt ins(db,
                 "INSERT INTO sh_BossDiscountItems (bdi_prkey, bdi_kind, bdi_amount, bdi_date, bdi_userid)"
                 " VALUES (?1, ?2, ?3, ?4, ?5)");
        ins.bind(1, pr).bind(2, kind).bind(3, amount).bind(4, sdate).bind(5, user).run();
    }
    if (kind == 12) {
        Stmt row(db,
                 "INSERT INTO sh_BossDiscount (bd_prkey, bd_prdiscount, bd_bossdiscount, bd_date, bd_insertuserid,"
                 " bd_edituserid) VALUES (?1, (SELECT disc FROM sh_vwPrAmounts WHERE pr_Key = ?1), ?2, ?3, ?4, ?4)"
                 " ON CONFLICT (bd_prkey) DO UPDATE SET bd_bossdiscount = excluded.bd_bossdiscount,"
                 " bd_edituserid = excluded.bd_edituserid");
        row.bind(1, pr).bind(2, static_cast<std::int64_t>(std::llround(amount * 100))).bind(3, sdate).bind(4, user);
        row.run();
    }
}

// ---- the six payment-voucher procedures @prkey, @paynum, @user --------------------------------
// "Refund" and "NewRefund" are two names for the same booking. Inside, the payment's nature
// decides: a payment debits where the money went and credits the customer; a refund the reverse;
// a goods cancellation debits sales returns and credits the customer.

struct Side {
    Key acc = 0;
    std::optional<Key> det;
    bool chequeDoc = false;
};

Key requiredAccount(tsql::Connection& db, const char* column, const char* title) {
    auto v = db::queryInt(db, std::string("SELECT ") + column + " FROM sh_constant LIMIT 1");
    if (!v || *v <= 0) fail(std::string("حساب ") + title + " در ثابت های سامانه تعریف نشده است.");
    return *v;
}

Side shopAccount(tsql::Connection& db, Key bpKey, Key dept) {
    Stmt s(db, "SELECT bp_acckey, bp_key FROM sh_branchpos WHERE bp_key = ?1 ORDER BY bp_userid = ?2 DESC LIMIT 1");
    s.bind(1, bpKey).bind(2, dept);
    if (!s.step() || s.int64(0) <= 0) fail("حساب بانکی یا کارتخوان پرداخت مشخص نشده است.");
    return Side{s.int64(0), s.int64(1), false};
}

// Owner 1 is the company itself; a cheque with an unknown owner goes to the general cheque account.
Side chequeOwnerAccount(tsql::Connection& db, Key owner) {
    Stmt s(db, "SELECT co_accKey, co_DetKey FROM sh_ChequeOwners WHERE co_key = ?1");
    s.bind(1, owner);
    if (s.step() && s.int64(0) > 0)
        return Side{s.int64(0), s.int64(1) > 0 ? std::optional<Key>(s.int64(1)) : std::nullopt, true};
    return Side{requiredAccount(db, "ChequeAccKey", "اسناد دریافتنی"), std::nullopt, true};
}

// Booked means with a voucher that still exists, as the proforma's amounts count payments.
double bookedSum(tsql::Connection& db, Key pr, int flags) {
    Stmt s(db,
           "SELECT coalesce(sum(payamount), 0) FROM sh_CustomerPay cp WHERE cp.prkey = ?1 AND cp.payflags = ?2"
           " AND cp.payartkey > 0 AND EXISTS (SELECT 1 FROM _Arts a WHERE a.art_key = cp.payartkey)");
    s.bind(1, pr).bind(2, flags);
    s.step();
    return s.real(0);
}

// A refund may give back at most what was paid and not yet refunded.
void refuseRefundOverPayments(tsql::Connection& db, Key pr, double amount) {
    if (amount + bookedSum(db, pr, 1) > bookedSum(db, pr, 0))
        fail("مبلغ استرداد از مبلغ پرداخت شده پیش فاکتور (پس از کسر استردادهای قبلی) بیشتر است.");
}

// A goods cancellation may take the proforma's net price down to zero, not below.
void refuseCancellationOverNetPrice(tsql::Connection& db, Key pr, double amount) {
    Stmt s(db, "SELECT net_Price FROM sh_vwProformas0 WHERE pr_Key = ?1");
    s.bind(1, pr);
    if (!s.step() || amount > s.real(0)) fail("مبلغ کنسلی کالا از مبلغ خالص پیش فاکتور بیشتر است.");
}

template <bool Cheque, bool Refund>
void payArts(tsql::Connection& db, const Args& args, solar::Date) {
    Key pr = argKey(args, 0), num = argKey(args, 1), user = argKey(args, 2);
    Stmt p(db,
           "SELECT paytype, payflags, payamount, paydate, payfishno, paybpkey, ChOwner, payartkey"
           " FROM sh_CustomerPay WHERE prkey = ?1 AND paynum = ?2");
    p.bind(1, pr).bind(2, num);
    if (!p.step()) fail("پرداخت یافت نشد.");
    Key type = p.int64(0), flags = p.int64(1);
    double amount = p.real(2);
    std::string paydate = p.text(3), fishno = p.text(4);
    Key bpKey = p.int64(5), owner = p.isNull(6) ? 0 : p.int64(6);
    if (p.isNull(7) || p.int64(7) != 0) fail("برای این پرداخت قبلا سند حسابداری صادر شده است.");
    if (amount <= 0) fail("مبلغ پرداخت باید بیشتر از صفر باشد.");
    // Voucher lines hold rials / 100: a fraction of a rial would be booked a hundred times smaller.
    if (amount != std::floor(amount)) fail("مبلغ پرداخت باید به ریال و بدون اعشار باشد.");
    if ((type == 2) != Cheque) fail("نوع پرداخت با روال صدور سند سازگار نیست.");
    if (Refund ? (flags != 1 && flags != 2) : flags != 0) fail("ماهیت پرداخت با روال صدور سند سازگار نیست.");
    if (flags == 1) refuseRefundOverPayments(db, pr, amount);
    if (flags == 2) refuseCancellationOverNetPrice(db, pr, amount);

    Stmt h(db,
           "SELECT p.pr_Dept, p.pr_Series, p.pr_Num, ic.ic_DetKey FROM _Proformas p"
           " LEFT JOIN _InvCenters ic ON ic.ic_Key = p.pr_CustKey WHERE p.pr_key = ?1");
    h.bind(1, pr);
    if (!h.step()) fail("پیش فاکتور پرداخت یافت نشد.");
    Key dept = h.int64(0);
    std::string title = h.text(1) + "/" + h.text(2);
    if (h.isNull(3) || h.int64(3) <= 0) fail("حساب تفصیلی مشتری پیش فاکتور یافت نشد.");
    Key customerDet = h.int64(3);

    auto day = dayOfSolar(db, paydate);
    if (!day) fail("تاریخ پرداخت معتبر نیست.");

    Side customer{requiredAccount(db, "CustAccKey", "دریافتنی مشتریان"), customerDet, false};
    Side debit, credit;
    int docKind = 0;
    const char* what = "واریز";
    if (flags == 0) {
        debit = Cheque ? chequeOwnerAccount(db, owner) : shopAccount(db, bpKey, dept);
        credit = customer;
        docKind = 1;
    } else if (flags == 1) {
        what = "استرداد";
        debit = customer;
        debit.chequeDoc = Cheque;
        credit = Cheque ? Side{requiredAccount(db, "ChequePayAccKey", "اسناد پرداختنی"), std::nullopt, false}
                        : shopAccount(db, bpKey, dept);
        docKind = 2;
    } else {
        what = "کنسلی کالا";
        debit = Side{requiredAccount(db, "SalesReturnAccKey", "برگشت از فروش"), std::nullopt, false};
        credit = customer;
    }

    std::string desc = std::string(what) + " پیش فاکتور " + title + " ردیف " + std::to_string(num);
    auto creator = db::queryInt(db, "SELECT sh_ravokkey FROM sh_users WHERE sh_userid = ?1", user);
    Key art = insertArt(db, *day, 1, dept, desc, creator);

    std::optional<Key> doc;
    if (debit.chequeDoc) {
        Stmt c(db,
               "INSERT INTO _CFCDocs (cfcd_Kind, cfcd_Num, cfcd_DueDate, cfcd_Amount, cfcd_DetKey, cfcd_OwnerKey)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        c.bind(1, docKind)
            .bind(2, fishno)
            .bind(3, day->mdate)
            .bind(4, amount / 100)
            .bind(5, customerDet)
            .bind(6, owner);
        c.run();
        doc = db::insertedKey(db, "_CFCDocs");
    }
    // The cheque document sits on the debit line: the payments window finds it there.
    Stmt line(db,
              "INSERT INTO _Transes (tr_ArtKey, tr_Order, tr_AccKey, tr_Deb, tr_Cre, tr_OrgArtKey, tr_CFCDocKey,"
              " tr_Desc, tr_DueNum, tr_DueDate, tr_DetKey1) VALUES (?1, ?2, ?3, ?4, ?5, ?1, ?6, ?7, ?8, ?9, ?10)");
    for (int i = 0; i < 2; ++i) {
        const Side& side = i == 0 ? debit : credit;
        line.bind(1, art).bind(2, 1024 * (i + 1)).bind(3, side.acc);
        line.bind(4, i == 0 ? amount / 100 : 0.0).bind(5, i == 0 ? 0.0 : amount / 100);
        bindOptional(line, 6, i == 0 ? doc : std::nullopt);
        line.bind(7, desc).bind(8, fishno).bind(9, day->mdate);
        bindOptional(line, 10, side.det);
        line.run();
    }
    Stmt link(db, "UPDATE sh_CustomerPay SET payartkey = ?3 WHERE prkey = ?1 AND paynum = ?2");
    link.bind(1, pr).bind(2, num).bind(3, art).run();
}

// ---- sh_GenerateReceiveArt @artKey, @ravokKey, @iartSerial, @targetStKey ----------------------
// The receipt of an incoming transfer, in the destination store, paired with it both ways.

void generateReceiveArt(tsql::Connection& db, const Args& args, solar::Date today) {
    Key transfer = argKey(args, 0), ravok = argKey(args, 1), serial = argKey(args, 2), target = argKey(args, 3);
    Stmt t(db,
           "SELECT ia.iart_KindKey, ia.iart_StockKey, ia.iart_TargetStockKey, a.art_RefNum"
           " FROM _InvArts ia JOIN _Arts a ON a.art_key = ia.iart_ArtKey WHERE ia.iart_ArtKey = ?1");
    t.bind(1, transfer);
    if (!t.step() || t.int64(0) != 13) fail("حواله انتقال یافت نشد.");
    if (!t.isNull(3)) fail("برای این حواله قبلا رسید انبار صادر شده است.");
    Key source = t.int64(1);
    if (!db::queryInt(db, "SELECT 1 FROM _Stocks WHERE st_key = ?1", target)) fail("انبار مقصد معتبر نیست.");
    if (!t.isNull(2) && t.int64(2) != target) fail("انبار مقصد با انبار مقصد حواله یکسان نیست.");

    Key dept = db::queryInt(db, "SELECT sh_dept FROM sh_users WHERE sh_flags = 1 AND sh_stock1 = ?1 LIMIT 1", target)
                   .value_or(0);
    auto sourceCentre = db::queryInt(db, "SELECT st_CenterKey FROM _Stocks WHERE st_key = ?1", source);
    Key art = insertArt(db, dayOf(today), 2, dept, "رسید انتقال حواله " + std::to_string(serial), ravok, transfer);

    lockNumbering(db, "_InvArts");
    Stmt inv(db,
             "INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey, iart_InvCenterKey)"
             " SELECT ?1, coalesce(max(iart_Num), 0) + 1, 14, ?2, ?3 FROM _InvArts WHERE iart_StockKey = ?2");
    inv.bind(1, art).bind(2, target);
    bindOptional(inv, 3, sourceCentre);
    inv.run();
    Stmt lines(db,
               "INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount)"
               " SELECT ?1, itr_Order, itr_MatKey, itr_Amount FROM _InvTranses WHERE itr_ArtKey = ?2"
               " ORDER BY itr_Order, itr_Key");
    lines.bind(1, art).bind(2, transfer).run();
    Stmt pair(db, "UPDATE _Arts SET art_RefNum = ?1 WHERE art_key = ?2");
    pair.bind(1, art).bind(2, transfer).run();
}

// ---- sh_CalculateTax @str_key: VAT of one invoice line ----------------------------------------
// 9 % before 1403/01/01 and 10 % from then on (the same rule as the taxpayer export), on the line
// price after its discount, in whole rials with halves to even.

void calculateTax(tsql::Connection& db, const Args& args, solar::Date) {
    Key line = argKey(args, 0);
    Stmt s(db,
           "SELECT st.str_price, st.str_directdiscount, c.sdate FROM _SalesTranses st"
           " JOIN _Arts a ON a.art_key = st.str_ArtKey"
           " LEFT JOIN sh_Calendar c ON c.gdate = substr(CAST(a.art_date AS TEXT), 1, 10) WHERE st.str_key = ?1");
    s.bind(1, line);
    if (!s.step()) fail("ردیف فاکتور یافت نشد.");
    if (s.isNull(2)) fail("تاریخ فاکتور معتبر نیست.");
    std::int64_t base = std::llround((s.real(0) - s.real(1)) * 100);
    int rate = s.text(2) >= "1403/01/01" ? 10 : 9;
    std::int64_t tax = divideHalfEven(base * rate, 100);
    Stmt u(db, "UPDATE _SalesTranses SET str_DirectTax = ?2 WHERE str_key = ?1");
    u.bind(1, line).bind(2, static_cast<double>(tax) / 100).run();
}

// ---- sh_updatemoadian: merge the tracking numbers waiting in sh_moadianImport ------------------

void updateMoadian(tsql::Connection& db, const Args&, solar::Date) {
    Stmt(db,
         "INSERT INTO sh_moadian (ShomareFactor, FactorDate, ReferenceNumber)"
         " SELECT ShomareFactor, FactorDate, trim(ReferenceNumber) FROM sh_moadianImport"
         " WHERE trim(coalesce(ReferenceNumber, '')) <> ''"
         " ON CONFLICT (ShomareFactor, FactorDate) DO UPDATE SET ReferenceNumber = excluded.ReferenceNumber")
        .run();
    Stmt(db, "DELETE FROM sh_moadianImport WHERE trim(coalesce(ReferenceNumber, '')) <> ''").run();
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

const std::vector<ProcEntry>& procedures() {
    static const std::vector<ProcEntry> all = {
        {"sh_GenerateInvArts", generateInvArts},
        {"sh_GenerateBossDiscount", generateBossDiscount},
        {"sh_GenerateCashPayArts", payArts<false, false>},
        {"sh_GenerateChequePayArts", payArts<true, false>},
        {"sh_GenerateNewRefundCashPayArts", payArts<false, true>},
        {"sh_GenerateNewRefundChequePayArts", payArts<true, true>},
        {"sh_GenerateRefundCashPayArts", payArts<false, true>},
        {"sh_GenerateRefundChequePayArts", payArts<true, true>},
        {"sh_GenerateReceiveArt", generateReceiveArt},
        {"sh_CalculateTax", calculateTax},
        {"sh_updatemoadian", updateMoadian},
    };
    return all;
}

const ProcEntry* findProcedure(const std::string& name) {
    std::string key = lower(name);
    for (const auto& p : procedures())
        if (lower(p.name) == key) return &p;
    return nullptr;
}

std::int64_t runProcedure(tsql::Connection& db, const ProcEntry& proc, const Args& args, solar::Date today) {
    db::Savepoint sp(db, "sh_procedure");
    db::ChangeCounter changes(db);
    try {
        proc.body(db, args, today);
    } catch (const tsql::Error&) {
        throw;
    } catch (const db::DbError& e) {
        // A busy or timed-out database stays one, so that the gateway answers it as such.
        bool keep = e.cls == tsql::errclass::Busy || e.cls == tsql::errclass::Timeout;
        throw tsql::Error(keep ? e.cls : tsql::errclass::Sql, std::string(proc.name) + ": " + e.what());
    } catch (const std::exception& e) {
        throw tsql::Error(tsql::errclass::Sql, std::string(proc.name) + ": " + e.what());
    }
    sp.commit();
    return changes.count();
}

}  // namespace detail

tsql::ExecResult runProcedure(tsql::Connection& db, const std::string& name, const std::vector<tsql::Value>& args) {
    const detail::ProcEntry* proc = detail::findProcedure(name);
    if (!proc) throw tsql::Error(tsql::errclass::Sql, "unknown procedure " + name);
    tsql::ExecResult r;
    r.rowsAffected = detail::runProcedure(db, *proc, args, solar::today());
    return r;
}

tsql::ExecResult runProcedure(sqlite3* db, const std::string& name, const std::vector<tsql::Value>& args) {
    tsql::SqliteConnection conn(db);
    return runProcedure(conn, name, args);
}

void registerProcedures(tsql::Engine& engine) {
    // The scalar functions installed on each connection by installFunctions.
    for (const char* fn : {"sh_getAdvMatBalance", "sh_getMatBalance", "sh_getCommission"})
        engine.declareFunction(fn, tsql::ColType::Float);
    // Lists sorted by a column title with a row limit read the sort columns of every proforma of the
    // filter and everything else of the rows shown (see Engine::declareRowKey).
    // Both views show the rows of sh_ProformaList, which also keeps the three figures the proforma
    // list window computes per row (schema/47_list.sql), so a sort by one of them walks an index.
    // The counts are shown from their columns too; the payments' sum is not: its money column would
    // store a whole sum of fractional amounts as an integer, where the window's sum is a float.
    static const struct {
        const char* expression;
        const char* column;
        bool shown;
    } kept[] = {
        {"isnull((select count(*) from sh_PrintProformas where pp_prKey=pr_Key),0)", "print_count", true},
        {"isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_CustomerPay"
         " where prkey=pr_key and payflags in (0,1)),0)",
         "pay_total", false},
        {"(select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key)", "line_count", true},
    };
    for (const char* view : {"sh_vwProformas0", "sh_vwCustomerProformas"}) {
        engine.declareRowKey(view, "pr_Key");
        for (const auto& k : kept) engine.declareKeptColumn(view, "sh_ProformaList", k.expression, k.column, k.shown);
        // The Solar date sorts through the expression its index holds (schema/47_list.sql).
        engine.declareSortExpression(view, "sdate", "sdate || ''");
    }
    for (const auto& proc : detail::procedures())
        engine.registerProcedure(proc.name, [&proc](tsql::Connection& db, const std::vector<tsql::Value>& args) {
            tsql::ExecResult r;
            r.rowsAffected = detail::runProcedure(db, proc, args, solar::today());
            return r;
        });
}

}  // namespace objects
