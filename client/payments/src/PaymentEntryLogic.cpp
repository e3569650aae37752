/*
 * Stores and loads customer payments against a proforma. PaymentStore writes rows in
 * sh_CustomerPay one unit of work per save, with server-side guards that compare the row's amount
 * against the proforma's other rows; a broken guard becomes a RAISERROR message that is matched
 * back into a Refused result. PaymentEntryLogic holds the dialog's state: the cs* inputs (mode,
 * proforma key, payment number, type, department, flags), a payment dataset and a proforma
 * dataset, the server's day and the owner and account lists. open reads everything in one batch;
 * the dialog edits the payment dataset, but save turns the row into a PaymentInput and hands it to
 * the store instead of posting the dataset, then cancels the local edit.
 */
#include "payments/PaymentEntryLogic.h"

#include "appsvc/DataModule.h"
#include "core/Text.h"
#include "db/QueryRoutines.h"
#include "db/UnitOfWork.h"

#include <cmath>

namespace {

// The one table that inserts, updates, existence checks and payment numbering all target, and the
// payment dataset's update table.
const QString kTable = QStringLiteral("sh_sale.dbo.sh_CustomerPay");

// Sum of the proforma's rows of one nature, leaving out the row under :paynum.
QString SumOf(int flags) {
    // isnull turns "no rows" into 0. Leaving out :paynum keeps the row being updated or removed
    // from counting against itself.
    return QStringLiteral(
               "isnull((select sum(payamount) from sh_sale.dbo.sh_CustomerPay where prkey = :prkey "
               "and paynum <> :paynum and payflags = %1),0)")
        .arg(flags);
}

// The condition a row of this nature and :amount must meet, with the other rows of the proforma as stored.
QString GuardOf(int flags) {
    // Flag 1: the amount must fit within what flag-0 rows exceed flag-1 rows by; for example 500
    // in flag 0 and 200 in flag 1 allow up to 300. Flag 2: flag-2 rows plus the amount may not
    // pass the proforma's net_Price, or 0 if the proforma is not in the view. Any other flag:
    // flag-0 rows plus the amount must still reach the flag-1 total; for example with 300 in flag
    // 1 and 100 in other flag-0 rows, an amount of 150 is refused.
    switch (flags) {
    case 1:
        return QStringLiteral(":amount <= %1 - %2").arg(SumOf(0), SumOf(1));
    case 2:
        return QStringLiteral(
                   "%1 + :amount <= isnull((select net_Price from sh_sale.dbo.sh_vwProformas "
                   "where pr_key = :prkey),0)")
            .arg(SumOf(2));
    default:
        return QStringLiteral("%1 + :amount >= %2").arg(SumOf(0), SumOf(1));
    }
}

QString GuardMessage(int flags) { return flags == 2 ? PaymentStore::cancelMessage() : PaymentStore::refundMessage(); }

// RAISERROR text: a literal of program text only.
QString RaiseIfNoRow(const QString& message) {
    // @@ROWCOUNT is that of the statement just before it in the unit. A guarded insert...select or
    // update that matched nothing raises this text at severity 16, which makes the commit throw,
    // and FromError finds the text in the error.
    return QStringLiteral("if @@ROWCOUNT <> 1 RAISERROR(N'%1', 16, 1)").arg(message);
}

Params RowParams(qint64 prKey, qint64 payNum, const PaymentInput& in) {
    // The names match the placeholders in the statements below; user and today are added by each
    // caller.
    return {{QStringLiteral("prkey"), prKey},        {QStringLiteral("paynum"), payNum},
            {QStringLiteral("paytype"), in.payType}, {QStringLiteral("payflags"), in.payFlags},
            {QStringLiteral("amount"), in.amount},   {QStringLiteral("paydate"), in.date},
            {QStringLiteral("fishno"), in.fishNo},   {QStringLiteral("paydesc"), in.desc},
            {QStringLiteral("bpkey"), in.bpKey},     {QStringLiteral("owner"), in.chOwner}};
}

PaymentSaveResult Refused(const QString& message) {
    PaymentSaveResult r;
    r.outcome = PaymentSaveResult::Refused;
    r.message = message;
    return r;
}

// The voucher text is checked before the guard text, and either one makes the result Refused with
// that message. Any other error becomes Failed, keeping its class and text.
PaymentSaveResult FromError(const DbError& e, int flags) {
    for (const QString& m : {PaymentStore::voucherMessage(), GuardMessage(flags)})
        if (e.message().contains(m)) return Refused(m);
    PaymentSaveResult r;
    r.outcome = PaymentSaveResult::Failed;
    r.errorClass = e.errorClass();
    r.errorMessage = e.message();
    return r;
}

}  // namespace

// Reports whether the row under this key matches the attempt in type, flags, rounded amount,
// trimmed date, slip number and inserting user, so a commit that threw yet left that row in place
// counts as saved. exists is false when no row has the key; description, account and owner are not
// compared.
bool PaymentStore::storedAs(qint64 prKey, qint64 payNum, const PaymentInput& in, qint64 userCode, bool& exists) {
    const ExecResult r =
        m_conn.execute(QStringLiteral("select paytype, payflags, payamount, paydate, payfishno, insert_user from %1\r\n"
                                      "where prkey = :prkey and paynum = :paynum")
                           .arg(kTable),
                       {{QStringLiteral("prkey"), prKey}, {QStringLiteral("paynum"), payNum}});
    const ResultSet* rs = r.lastRows();
    exists = rs && !rs->rows.isEmpty();
    if (!exists) return false;
    const QVariantList& row = rs->rows.first();
    return row.value(0).toInt() == in.payType && row.value(1).toInt() == in.payFlags &&
           std::llround(row.value(2).toDouble()) == in.amount && row.value(3).toString().trimmed() == in.date &&
           row.value(4).toString() == in.fishNo && row.value(5).toLongLong() == userCode;
}

PaymentSaveResult PaymentStore::insert(qint64 prKey, qint64 payNum, const PaymentInput& in, qint64 userCode,
                                       const QString& today) {
    // A zero or negative amount never reaches the server.
    if (in.amount <= 0) return Refused(amountMessage());
    // No statement is sent for number 0; the error class and text describe the bad number.
    if (payNum <= 0) {
        PaymentSaveResult r;
        r.errorClass = DbError::LookupFailed;
        r.errorMessage = QStringLiteral("payment number 0");
        return r;
    }
    // Flag-0 rows are inserted without a where clause, so they always add one row. Other flags
    // insert only when GuardOf holds, and RaiseIfNoRow turns zero rows into a refusal.
    const QString sql =
        QStringLiteral(
            "insert into %1 (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, "
            "paybpkey, ChOwner, payartkey, insert_user, insert_date)\r\n"
            "select :prkey, :paynum, :paytype, :payflags, :amount, :paydate, :fishno, :paydesc, :bpkey, "
            ":owner, 0, :user, :today%2")
            .arg(kTable, in.payFlags == 0 ? QString() : QStringLiteral("\r\nwhere ") + GuardOf(in.payFlags));
    qint64 num = payNum;
    bool changed = false;
    // A retry happens only when a different row already holds the number. The next free number for
    // the proforma is then taken and numberChanged is set. Attempts 0 through 5 give at most six
    // commits; a refusal, a missing row, or an error during the check returns the first failure.
    for (int attempt = 0;; ++attempt) {
        Params p = RowParams(prKey, num, in);
        p.insert(QStringLiteral("user"), userCode);
        p.insert(QStringLiteral("today"), today);
        // A new unit is built for each attempt because the parameters carry the current number.
        UnitOfWork unit(m_conn);
        unit.add(sql, p);
        if (in.payFlags != 0) unit.add(RaiseIfNoRow(GuardMessage(in.payFlags)));
        try {
            unit.commit();
            PaymentSaveResult r;
            r.outcome = PaymentSaveResult::Saved;
            r.payNum = num;
            r.numberChanged = changed;
            return r;
        } catch (const DbError& e) {
            PaymentSaveResult failure = FromError(e, in.payFlags);
            if (failure.outcome == PaymentSaveResult::Refused) return failure;
            try {
                bool exists = false;
                if (storedAs(prKey, num, in, userCode, exists)) {
                    PaymentSaveResult r;
                    r.outcome = PaymentSaveResult::Saved;
                    r.payNum = num;
                    r.numberChanged = changed;
                    return r;
                }
                if (!exists || attempt >= 5) return failure;
                num =
                    GetNextNumberChecked(kTable, QStringLiteral("paynum"), m_conn,
                                         QStringLiteral("where prkey = :prkey"), 1, {{QStringLiteral("prkey"), prKey}});
                changed = true;
            } catch (const DbError&) {
                return failure;
            }
        }
    }
}

PaymentSaveResult PaymentStore::update(qint64 prKey, qint64 payNum, const PaymentInput& in, qint64 userCode,
                                       const QString& today) {
    // The voucher check fails if the row is gone or payartkey is not 0. The update then also
    // requires the stored flags to equal the input's and the guard to hold, so flags never change
    // here; zero rows updated raises the guard message.
    if (in.amount <= 0) return Refused(amountMessage());
    Params p = RowParams(prKey, payNum, in);
    p.insert(QStringLiteral("user"), userCode);
    p.insert(QStringLiteral("today"), today);
    UnitOfWork unit(m_conn);
    unit.add(QStringLiteral("if not exists (select 1 from %1 where prkey = :prkey and paynum = :paynum and "
                            "payartkey = 0) RAISERROR(N'%2', 16, 1)")
                 .arg(kTable, voucherMessage()),
             {{QStringLiteral("prkey"), prKey}, {QStringLiteral("paynum"), payNum}});
    unit.add(QStringLiteral("update %1 set paytype = :paytype, payamount = :amount, paydate = :paydate, "
                            "payfishno = :fishno, paydesc = :paydesc, paybpkey = :bpkey, ChOwner = :owner, "
                            "edit_user = :user, edit_date = :today\r\n"
                            "where prkey = :prkey and paynum = :paynum and payartkey = 0 and payflags = :payflags "
                            "and %2")
                 .arg(kTable, GuardOf(in.payFlags)),
             p);
    unit.add(RaiseIfNoRow(GuardMessage(in.payFlags)));
    try {
        unit.commit();
    } catch (const DbError& e) {
        return FromError(e, in.payFlags);
    }
    PaymentSaveResult r;
    r.outcome = PaymentSaveResult::Saved;
    r.payNum = payNum;
    // The number is unchanged, so numberChanged is left as it was.
    return r;
}

PaymentSaveResult PaymentStore::remove(qint64 prKey, qint64 payNum) {
    const Params key{{QStringLiteral("prkey"), prKey}, {QStringLiteral("paynum"), payNum}};
    UnitOfWork unit(m_conn);
    unit.add(QStringLiteral("if not exists (select 1 from %1 where prkey = :prkey and paynum = :paynum and "
                            "payartkey = 0) RAISERROR(N'%2', 16, 1)")
                 .arg(kTable, voucherMessage()),
             key);
    // Removing a payment must leave what remains of them covering the refunds.
    unit.add(QStringLiteral("delete from %1 where prkey = :prkey and paynum = :paynum and payartkey = 0 and "
                            "(payflags <> 0 or %2 >= %3)")
                 .arg(kTable, SumOf(0), SumOf(1)),
             key);
    unit.add(RaiseIfNoRow(refundMessage()));
    try {
        unit.commit();
    } catch (const DbError& e) {
        // Flag 1 makes FromError recognise the refund message raised above, as well as the voucher
        // message.
        return FromError(e, 1);
    }
    PaymentSaveResult r;
    r.outcome = PaymentSaveResult::Saved;
    r.payNum = payNum;
    return r;
}

// Both datasets share the dialog's connection. The payment query is keyed on prkey and paynum and
// written back to kTable; the proforma query reads one row of the proforma view by key.
PaymentEntryLogic::PaymentEntryLogic(Kind kind, Connection& connection, const Session& session,
                                     std::function<QString()> todayReader)
    : m_kind(kind),
      m_conn(connection),
      m_session(session),
      m_todayReader(std::move(todayReader)),
      m_payQ(&connection),
      m_pq(&connection) {
    m_payQ.setSql({QStringLiteral("select * from sh_sale.dbo.sh_CustomerPay"), QStringLiteral("where prKey = :p1"),
                   QStringLiteral("and paynum = :p2")});
    m_payQ.setUpdateTable(kTable);
    m_payQ.setKeyFields({QStringLiteral("prkey"), QStringLiteral("paynum")});
    m_pq.setSql({QStringLiteral("select *  from sh_sale.dbo.sh_vwProformas"), QStringLiteral("where pr_Key = :p1")});
}

// Decided by the session's rights alone; the dialog also locks the date in view mode.
bool PaymentEntryLogic::dateEditable() const { return m_session.rights().allow(Right::DateEdit); }

void PaymentEntryLogic::open() {
    // Everything the dialog shows on opening travels in one request: the server's day, the owner list (entry
    // dialog), the proforma (advance dialog, edit and view), the payment and the accounts. The account list
    // depends on the payment type; where the type comes with the payment row itself, the lists of both kinds
    // are read and the row's type picks one.
    m_payQ.close();
    m_pq.close();
    // The logon day until the answer brings the server's (a failed opening still leaves a day to date with).
    m_today = m_session.constants().serverToday;
    const bool entry = m_kind == Kind::Entry;
    // Only a new Advance payment (csMode 2) reads neither proforma nor payment, because no
    // proforma has been picked yet. Only mode 2 knows the type up front; otherwise the lists for
    // types 1 and 3 are both read.
    const bool withPayment = entry || csMode != 2;
    const bool typeKnown = csMode == 2;
    UnitOfWork reads(m_conn);
    reads.add(DataModule::todaySql());
    if (entry) reads.add(ownersSql());
    if (!entry && withPayment) reads.add(m_pq.sqlText(), {{QStringLiteral("p1"), csprKey}});
    if (withPayment) reads.add(m_payQ.sqlText(), {{QStringLiteral("p1"), csprKey}, {QStringLiteral("p2"), csNum}});
    if (typeKnown) {
        reads.add(accountsSql(csPayType));
    } else {
        reads.add(accountsSql(1));
        reads.add(accountsSql(3));
    }
    QList<ResultSet> results;
    // Statements that return no result set are dropped, so the count must equal the number of
    // reads added. For example, editing in the Entry kind reads day, owners, payment and two
    // account lists, giving 5.
    for (ResultSet& rs : reads.commit().results)
        if (!rs.columns.isEmpty()) results.append(std::move(rs));
    if (results.size() != reads.size())
        throw DbError(DbError::Protocol, QStringLiteral("the opening reads returned %1 results").arg(results.size()));

    int next = 0;
    const ResultSet& day = results.at(next++);
    m_today = DataModule::serverDayText(day.rows.value(0).value(0));
    // An empty server answer falls back to the reader, then to the logon day.
    if (m_today.isEmpty()) m_today = m_todayReader ? m_todayReader() : m_session.constants().serverToday;
    if (entry) FillValComboBox(results.at(next++), m_owners, false);
    if (!entry && withPayment) {
        m_pq.setParam(QStringLiteral("p1"), csprKey);
        m_pq.openWith(std::move(results[next++]));
        // A proforma that no longer exists closes both datasets and returns before the payment and
        // account lists are loaded.
        if (m_pq.isEmpty()) {
            closeProforma();
            return;
        }
        // Type, department and key come from the proforma row, overriding what the caller set.
        csPayType = int(m_pq.field(QStringLiteral("pm_code")).asInt());
        csDept = m_pq.field(QStringLiteral("dpt_code")).asInt();
        csprKey = m_pq.field(QStringLiteral("pr_key")).asInt();
    }
    if (withPayment) {
        m_payQ.setParam(QStringLiteral("p1"), csprKey);
        m_payQ.setParam(QStringLiteral("p2"), csNum);
        m_payQ.openWith(std::move(results[next++]));
    }
    int type = csPayType;
    if (!typeKnown && !m_payQ.isEmpty()) type = int(m_payQ.field(QStringLiteral("paytype")).asInt());
    // With two lists read, a stored type of 3 picks the second. For example, editing a type-3
    // Entry row gives results day, owners, payment, list 1, list 3, with next at 3, so index 4 is
    // used.
    const ResultSet& accounts = typeKnown || type != 3 ? results.at(next) : results.at(next + 1);
    FillValComboBox(accounts, m_accounts, false);
    // A new Entry row is appended at once; a new Advance row waits for openProforma.
    if (entry && csMode == 2) appendNew();
}

void PaymentEntryLogic::close() {
    closeProforma();
    m_payQ.close();
}

// Re-reads the payment under the current csprKey and csNum; openProforma uses it after
// renumbering.
void PaymentEntryLogic::openPayment() {
    m_payQ.close();
    m_payQ.setParam(QStringLiteral("p1"), csprKey);
    m_payQ.setParam(QStringLiteral("p2"), csNum);
    m_payQ.open();
}

// vid and vtitle are the column names FillValComboBox reads.
QString PaymentEntryLogic::ownersSql() {
    return QStringLiteral("SELECT co_key vid,co_name vtitle FROM sh_Sale.dbo.sh_ChequeOwners order by co_key");
}

// Type 3 reads accounts with bp_type=1, and any other type reads bp_type=0. The Entry kind filters
// on csDept, except for type 3, which ignores the department; the Advance kind filters on the
// user's department. For example, Entry with csDept 12 and type 1 gives "...bp_userid=12 and
// bp_type=0".
QString PaymentEntryLogic::accountsSql(int payType) const {
    const QString head = QStringLiteral("select bp_key vid, bp_name vtitle from sh_sale.dbo.sh_branchpos where ");
    if (m_kind == Kind::Entry) {
        // The card service is one account for every shop: each key once.
        if (payType == 3)
            return QStringLiteral(
                "select distinct bp_key vid, bp_name vtitle from sh_sale.dbo.sh_branchpos where bp_type=1");
        return head + QStringLiteral("bp_userid=") + QString::number(csDept) + QStringLiteral(" and bp_type=0");
    }
    return head + QStringLiteral("bp_userid=") + QString::number(m_session.user().userDept) +
           (payType == 3 ? QStringLiteral(" and bp_type=1 ") : QStringLiteral(" and bp_type=0 "));
}

qint64 PaymentEntryLogic::fillAccounts(int payType) {
    FillValComboBox(accountsSql(payType), m_accounts, m_conn, false);
    // The first account becomes the default paybpkey.
    return m_accounts.first().toLongLong();
}

bool PaymentEntryLogic::isEditing() const {
    return m_payQ.state() == Dataset::State::Edit || m_payQ.state() == Dataset::State::Insert;
}

// Refuses when the dataset is closed or in view mode, and starts an edit when none is in progress.
// Returns whether the value was written.
bool PaymentEntryLogic::setField(const QString& field, const QVariant& value) {
    if (!m_payQ.isOpen() || csMode == 1) return false;
    if (!isEditing()) m_payQ.edit();
    m_payQ.setValue(field, value);
    return true;
}

void PaymentEntryLogic::applyPayType(int payType) {
    const qint64 first = fillAccounts(payType);
    // The list is always reloaded, but only a record being edited takes its first account; a
    // stored record keeps its own account.
    if (isEditing()) m_payQ.setValue(QStringLiteral("paybpkey"), first);
}

void PaymentEntryLogic::appendNew() {
    // The row takes csNum as its number, so the caller must already have set the next free one.
    // ChOwner 1 ticks the Advance dialog's owner box, and payflags comes from csRefund.
    m_payQ.append();
    m_payQ.setValue(QStringLiteral("prkey"), csprKey);
    m_payQ.setValue(QStringLiteral("paynum"), csNum);
    m_payQ.setValue(QStringLiteral("payartkey"), 0);
    m_payQ.setValue(QStringLiteral("paytype"), csPayType);
    m_payQ.setValue(QStringLiteral("payamount"), 0);
    m_payQ.setValue(QStringLiteral("paydate"), m_today);
    m_payQ.setValue(QStringLiteral("payfishno"), QStringLiteral("0"));
    m_payQ.setValue(QStringLiteral("paydesc"), QString());
    m_payQ.setValue(QStringLiteral("paybpkey"), m_accounts.first().isValid() ? m_accounts.first().toLongLong() : 0);
    m_payQ.setValue(QStringLiteral("ChOwner"), 1);
    m_payQ.setValue(QStringLiteral("insert_user"), m_session.user().userCode);
    m_payQ.setValue(QStringLiteral("insert_date"), m_today);
    m_payQ.setValue(QStringLiteral("edit_user"), QVariant());
    m_payQ.setValue(QStringLiteral("edit_date"), QVariant());
    m_payQ.setValue(QStringLiteral("payflags"), csRefund);
}

bool PaymentEntryLogic::pickByNumber(const QString& typed) {
    // The lookup is limited to proformas of the user's year series. Empty or non-numeric text, or
    // no match, gives key 0, which closes any open proforma and returns false.
    const QString number = LatinDigits(typed).trimmed();
    qint64 key = 0;
    if (IsNumberText(number)) {
        key = GetFieldValue(
                  QStringLiteral("sh_sale.dbo.sh_vwProformas"), QStringLiteral("pr_key"), m_conn,
                  QStringLiteral("where pr_Series = :year and pr_num = :num"),
                  {{QStringLiteral("year"), m_session.user().userYear}, {QStringLiteral("num"), number.toLongLong()}})
                  .toLongLong();
    }
    if (key <= 0) {
        closeProforma();
        return false;
    }
    return openProforma(key);
}

bool PaymentEntryLogic::openProforma(qint64 prKey) {
    // Closing first discards an unposted row belonging to the previous proforma.
    closeProforma();
    m_pq.setParam(QStringLiteral("p1"), prKey);
    m_pq.open();
    if (m_pq.isEmpty()) {
        closeProforma();
        return false;
    }
    csPayType = int(m_pq.field(QStringLiteral("pm_code")).asInt());
    csDept = m_pq.field(QStringLiteral("dpt_code")).asInt();
    const qint64 key = m_pq.field(QStringLiteral("pr_key")).asInt();
    // Mode 2 asks for the next free payment number under the new proforma; other modes keep the
    // number being edited or viewed.
    const qint64 num =
        csMode == 2 ? GetNextNumberChecked(kTable, QStringLiteral("paynum"), m_conn,
                                           QStringLiteral("where prkey = :prkey"), 1, {{QStringLiteral("prkey"), key}})
                    : csNum;
    csprKey = key;
    csNum = num;
    openPayment();
    if (csMode == 2) {
        // Accounts are filled before appendNew so the new row's default account comes from this
        // proforma's list. applyPayType writes nothing here because no edit is in progress yet.
        applyPayType(csPayType);
        appendNew();
    } else {
        applyPayType(m_payQ.isEmpty() ? csPayType : int(m_payQ.field(QStringLiteral("paytype")).asInt()));
    }
    return true;
}

void PaymentEntryLogic::closeProforma() {
    // An unposted entry goes with the proforma it belonged to.
    m_payQ.cancel();
    m_payQ.close();
    m_pq.close();
}

PaymentInput PaymentEntryLogic::input() const {
    PaymentInput in;
    in.payType = int(m_payQ.field(QStringLiteral("paytype")).asInt());
    in.payFlags = int(m_payQ.field(QStringLiteral("payflags")).asInt());
    // The amount is rounded to a whole number and the date trimmed, the same way storedAs compares
    // them. A null owner becomes 1.
    in.amount = std::llround(m_payQ.field(QStringLiteral("payamount")).asFloat());
    in.date = m_payQ.field(QStringLiteral("paydate")).asString().trimmed();
    in.fishNo = m_payQ.field(QStringLiteral("payfishno")).asString();
    in.desc = m_payQ.field(QStringLiteral("paydesc")).asString();
    in.bpKey = m_payQ.field(QStringLiteral("paybpkey")).asInt();
    in.chOwner = m_payQ.field(QStringLiteral("ChOwner")).isNull() ? 1 : m_payQ.field(QStringLiteral("ChOwner")).asInt();
    return in;
}

// The dates are compared as text, so the order is right only when both use the same fixed-width,
// year-first format.
bool PaymentEntryLogic::isFutureCash(const PaymentInput& in) const { return in.payType == 1 && in.date > m_today; }

PaymentSaveResult PaymentEntryLogic::save() {
    // With no edit in progress nothing is sent, and the current number is reported as saved.
    if (!isEditing()) {
        PaymentSaveResult r;
        r.outcome = PaymentSaveResult::Saved;
        r.payNum = csNum;
        return r;
    }
    // The flag is cleared on every path, including a rethrown exception, so isSaving cannot stay
    // stuck.
    m_saving = true;
    const PaymentInput in = input();
    PaymentStore store(m_conn);
    const qint64 user = m_session.user().userCode;
    PaymentSaveResult r;
    try {
        r = m_payQ.state() == Dataset::State::Insert ? store.insert(csprKey, csNum, in, user, m_today)
                                                     : store.update(csprKey, csNum, in, user, m_today);
    } catch (...) {
        m_saving = false;
        throw;
    }
    // The store wrote the row itself, so the local edit is cancelled rather than posted, and csNum
    // follows any new number the store chose.
    if (r.outcome == PaymentSaveResult::Saved) {
        csNum = r.payNum;
        m_payQ.cancel();
    }
    m_saving = false;
    return r;
}
