/*
 * Runs the payments panel of one proforma. It opens the payment grid and two pick lists in one
 * batched read, decides which commands show and are enabled, and carries out payment, voucher and
 * surplus-transfer commands. The cs* fields (proforma key, customer, date, amount, department,
 * edit right) must be set before open(). Each command that writes sets csEdited on success, then
 * rereads the grid and puts the cursor back on the same payment number. CurrentPayment turns the
 * current record of a payment dataset into a PaymentRow, which the payment list also uses.
 */
#include "payments/ProformaPaymentsLogic.h"

#include "core/SolarDate.h"
#include "db/QueryRoutines.h"
#include "db/UnitOfWork.h"

#include <QDate>

#include <cmath>

namespace {

const QString kPay = QStringLiteral("sh_sale.dbo.sh_CustomerPay");

// Whole days from one Solar date to another; 0 when either cannot be read.
int DaysBetween(const QString& from, const QString& to) {
    try {
        const DateParts a = SolarToGregorian(SplitDateText(from));
        const DateParts b = SolarToGregorian(SplitDateText(to));
        const QDate da(a.year, a.month, a.day), db(b.year, b.month, b.day);
        return da.isValid() && db.isValid() ? int(da.daysTo(db)) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// True only for an open dataset in Browse state, so an edit or insert in progress counts as having
// no current row.
bool Browsing(const Dataset& q) { return q.isOpen() && q.state() == Dataset::State::Browse; }

}  // namespace

// A closed or empty dataset, or one with no current record, gives a default row. A null payartkey
// becomes -1, which keeps it apart from 0, the value the voucher store writes when it removes a
// link.
PaymentRow CurrentPayment(const Dataset& q) {
    PaymentRow row;
    if (!q.isOpen() || q.isEmpty() || q.recNo() < 0) return row;
    row.prKey = q.field(QStringLiteral("prkey")).asInt();
    row.payNum = q.field(QStringLiteral("paynum")).asInt();
    row.payType = int(q.field(QStringLiteral("paytype")).asInt());
    row.payFlags = int(q.field(QStringLiteral("payflags")).asInt());
    row.artKey = q.field(QStringLiteral("payartkey")).isNull() ? -1 : q.field(QStringLiteral("payartkey")).asInt();
    row.amount = q.field(QStringLiteral("payamount")).asFloat();
    row.payDate = q.field(QStringLiteral("paydate")).asString().trimmed();
    return row;
}

ProformaPaymentsLogic::ProformaPaymentsLogic(Connection& connection, const Session& session)
    : m_conn(connection), m_session(session), m_q(&connection) {
    // insert_username and edit_username come out empty when the user column is null. ChOwner_Name
    // is read from the cheque-owner table only for paytype 2, and every other type gets one of two
    // fixed texts.
    m_q.setSql({
        QStringLiteral("select sh_sale.dbo.sh_CustomerPay.*, case when payflags=0 then payamount else (-1)*payamount "
                       "end payamount_f,"),
        QStringLiteral("case when sh_sale.dbo.sh_CustomerPay.insert_user is null then '' else (select sh_name from "
                       "sh_sale.dbo.sh_users where sh_CustomerPay.insert_user=sh_userid) end insert_username,"),
        QStringLiteral("case when sh_sale.dbo.sh_CustomerPay.edit_user is null then '' else (select sh_name from "
                       "sh_sale.dbo.sh_users where sh_CustomerPay.edit_user=sh_userid) end edit_username,"),
        QStringLiteral("case when paytype = 2 then (select top 1 co_name from sh_sale.dbo.sh_ChequeOwners where "
                       "co_key=ChOwner) else "),
        QStringLiteral("case when paytype=3 then 'کیپا' else 'نقدی' end end ChOwner_Name"),
        QStringLiteral("from sh_sale.dbo.sh_CustomerPay"),
        QStringLiteral("where prKey = :p1"),
    });
    // The grid's rows are keyed on prkey and paynum; reread finds its row again by paynum.
    m_q.setKeyFields({QStringLiteral("prkey"), QStringLiteral("paynum")});
}

QString ProformaPaymentsLogic::dayLimitMessage(int paymentLength) {
    // A limit of 0 gets its own message; any other limit is written into the text.
    if (paymentLength == 0)
        return QStringLiteral(
            "ثبت واریزی های مشتری فقط برای زمان صدور پیش فاکتور مقدور است، جهت ثبت واریزی های "
            "گذشته از طریق دفتر مرکزی اقدام کنید");
    return QStringLiteral(
               "حداکثر %1 روز برای ثبت واریزی های خریداران فرصت دارید، جهت ثبت از طریق کاربران دفتر "
               "مرکزی اقدام کنید.")
        .arg(paymentLength);
}

QString ProformaPaymentsLogic::pickListSql() const {
    // csDept goes into the text as a number, not as a bound parameter.
    return QStringLiteral("select bp_key vid, bp_name vtitle from sh_sale.dbo.sh_branchpos where bp_userid=") +
           QString::number(csDept);
}

void ProformaPaymentsLogic::open() {
    // Flags and both lists are reset before reading, so a failed read leaves nothing from a
    // previously opened proforma. The first read lists the customer's proformas other than this
    // one.
    csEdited = false;
    m_sendPay.clearItems();
    m_pickList.clearItems();
    m_q.close();
    m_q.setParam(QStringLiteral("p1"), csprKey);
    // The three reads of the opening go as one request: the customer's other proformas, the account pick
    // list, the payments.
    UnitOfWork reads(m_conn);
    reads.add(QStringLiteral("select pr_Key vid, cast('پيش فاکتور شماره '+cast(pr_Series as varchar(10))"
                             "+'/'+Cast(pr_num as varchar(10)) as nvarchar(50)) vtitle from _Proformas "
                             "where pr_CustKey = :c and pr_key <> :p"),
              {{QStringLiteral("c"), csCustKey}, {QStringLiteral("p"), csprKey}});
    reads.add(pickListSql());
    reads.add(m_q.sqlText(), m_q.params());
    QList<ResultSet> results;
    try {
        // Result sets without columns are dropped. Indexes 0, 1 and 2 then match the three selects
        // in the order they were added.
        for (ResultSet& rs : reads.commit().results)
            if (!rs.columns.isEmpty()) results.append(std::move(rs));
    } catch (const DbError&) {
        // The grid stays empty; every row command is then disabled.
        return;
    }
    // Any other count leaves the grid closed and both lists empty.
    if (results.size() != 3) return;
    for (int list = 0; list < 2; ++list) {
        // Set 0 fills the send-to list of other proformas, and set 1 fills the account pick list.
        ValueList& target = list == 0 ? m_sendPay : m_pickList;
        const ResultSet& rs = results.at(list);
        const int vid = rs.indexOf(QStringLiteral("vid")), vtitle = rs.indexOf(QStringLiteral("vtitle"));
        for (const QVariantList& row : rs.rows) target.addItem(row.value(vtitle).toString(), row.value(vid));
    }
    // The payments set opens the grid directly, without a second trip to the database.
    m_q.openWith(std::move(results[2]));
}

void ProformaPaymentsLogic::reread() {
    // The payment number is taken before close, while the current row can still be read. A number
    // of 0 or less skips locate, and the cursor stays where open() leaves it.
    const qint64 num = current().payNum;
    m_q.close();
    try {
        m_q.open();
    } catch (const DbError&) {
        return;
    }
    if (num > 0) m_q.locate(QStringLiteral("paynum"), num);
}

bool ProformaPaymentsLogic::isShown(Command command) const {
    const Rights& r = m_session.rights();
    switch (command) {
    case Command::CancelItems:
    case Command::Refund:
        return r.allow(Right::CustomerRepay);
    case Command::SelectArtkey:
        return r.allow(Right::SelectArtKey);
    case Command::DelArts:
        return r.allow(Right::DeleteArts);
    case Command::EraseArts:
        return r.allow(Right::DeleteSalesArt);
    case Command::SendPay:
        // SendPay shows only when there is another proforma to send to, csAmount is below zero and
        // editing is allowed.
        return m_sendPay.itemCount() > 0 && csAmount < 0 && csCanEdit;
    default:
        return true;
    }
}

bool ProformaPaymentsLogic::isEnabled(Command command) const {
    const PaymentRow row = Browsing(m_q) ? current() : PaymentRow();
    switch (command) {
    case Command::New:
        // New needs an open grid and the edit right, not a current row.
        return m_q.isOpen() && csCanEdit;
    case Command::Edit:
    case Command::Delete:
    case Command::SelectArtkey:
    case Command::GenerateArt:
        return row.withoutVoucher();
    case Command::ShowArt:
    case Command::DelArts:
    case Command::EraseArts:
    case Command::SendPay:
        return row.withVoucher();
    default:
        return true;
    }
}

// Unrestricted users are never refused. The age of the proforma comes from the paymentLength
// function when one is set, otherwise from DaysBetween csDate and the server's today. With a limit
// of 3, a proforma 5 days old is refused with a message naming 3, while one 3 days old passes.
QString ProformaPaymentsLogic::newPaymentRefusal() const {
    if (m_session.user().unrestrictedUser) return {};
    const int days = paymentLength ? paymentLength(csDate) : DaysBetween(csDate, m_session.constants().serverToday);
    const int limit = m_session.constants().paymentLength;
    return days > limit ? dayLimitMessage(limit) : QString();
}

qint64 ProformaPaymentsLogic::nextPayNum() const {
    // Numbering is counted only among this proforma's payments.
    return GetNextNumberChecked(kPay, QStringLiteral("paynum"), m_conn, QStringLiteral("where prkey = :p"), 1,
                                {{QStringLiteral("p"), csprKey}});
}

// This is the shared tail of the voucher commands: mark the panel edited on success, reread even
// after a failure, and pass the outcome's message on.
PaymentCommandResult ProformaPaymentsLogic::finish(const VoucherOutcome& outcome) {
    if (outcome.ok) csEdited = true;
    reread();
    return {outcome.ok, outcome.message, false};
}

PaymentCommandResult ProformaPaymentsLogic::removePayment() {
    const PaymentRow row = current();
    if (!row.withoutVoucher()) return {};
    // Unlike the list version, this rereads afterwards so the grid shows the removal.
    const PaymentSaveResult r = PaymentStore(m_conn).remove(row.prKey, row.payNum);
    const bool ok = r.outcome == PaymentSaveResult::Saved;
    if (ok) csEdited = true;
    reread();
    return {ok, r.outcome == PaymentSaveResult::Refused ? r.message : QString(), false};
}

PaymentCommandResult ProformaPaymentsLogic::makeVoucher() {
    const PaymentRow row = current();
    if (VoucherStore::refusedFor(row, m_session.user().unrestrictedUser))
        return {false, VoucherStore::refundRefusedMessage(), false};
    return finish(VoucherStore(m_conn).make(row, m_session.user().userCode, VoucherStore::RefundNames::New));
}

PaymentCommandResult ProformaPaymentsLogic::removeVoucher() { return finish(VoucherStore(m_conn).remove(current())); }

PaymentCommandResult ProformaPaymentsLogic::unlinkVoucher() { return finish(VoucherStore(m_conn).unlink(current())); }

PaymentCommandResult ProformaPaymentsLogic::selectVoucher(qint64 artKey) {
    const VoucherOutcome o = VoucherStore(m_conn).select(current(), artKey);
    // The not-created message means the voucher key was not found before any write, so there is
    // nothing to reread.
    if (!o.ok && o.message == VoucherStore::notCreatedMessage(artKey))
        return {false, o.message, false};  // nothing was tried: the panel stays as it is
    return finish(o);
}

PaymentCommandResult ProformaPaymentsLogic::transfer(qint64 target, qint64 amount) {
    const PaymentRow row = current();
    // Only a payment that has a voucher can give away surplus, and a target or amount of zero or
    // below returns a default result.
    if (!row.withVoucher() || target <= 0 || amount <= 0) return {};
    const Params t{{QStringLiteral("t"), target}};
    try {
        // The pre-checks read the target's remaining balance and flags to give readable messages
        // before writing. For example, net 1000 with 700 paid leaves 300, so an amount of 400 is
        // turned down. Flags equal to "3" get settledMessage. The write below checks the same
        // conditions again.
        const double remainder = GetFieldValueChecked(QStringLiteral("sh_sale.dbo.sh_vwProformas"),
                                                      QStringLiteral("isNull(net_Price,0)-isNull(cust_pay,0)"), m_conn,
                                                      QStringLiteral("where pr_key = :t"), t)
                                     .toDouble();
        if (double(amount) > remainder) return {false, overRemainderMessage(), true};
        const QString flags =
            GetFieldValueChecked(QStringLiteral("sh_sale.dbo.sh_vwProformas"), QStringLiteral("flags"), m_conn,
                                 QStringLiteral("where pr_key = :t"), t)
                .toString()
                .trimmed();
        if (flags == QLatin1String("3")) return {false, settledMessage(), true};
    } catch (const DbError& e) {
        reread();
        return {false, VoucherStore::saveFailedMessage() + QLatin1Char('\n') + e.message(), false};
    }

    // One request: the new row for the target and the smaller source row, each guarded so that a stale
    // dialog, a second click or a retry after a lost answer writes nothing. The source must still hold the
    // amount the person saw, be a payment, and its proforma must still have the surplus; the target must
    // still need the amount and not be settled.
    const qint64 shown = std::llround(row.amount);
    const Params p{{QStringLiteral("t"), target},
                   {QStringLiteral("p"), row.prKey},
                   {QStringLiteral("n"), row.payNum},
                   {QStringLiteral("m"), amount},
                   {QStringLiteral("shown"), shown},
                   {QStringLiteral("user"), m_session.user().userCode},
                   {QStringLiteral("today"), m_session.constants().serverToday}};
    const QString raise =
        QStringLiteral("if @@ROWCOUNT <> 1 RAISERROR(N'%1', 16, 1)").arg(VoucherStore::saveFailedMessage());
    UnitOfWork unit(m_conn);
    // The target's paynum is its current maximum plus 1, or 1 when it has no payments. The new row
    // copies the source's payartkey, so both payments name the same voucher; VoucherStore::remove
    // and dateFromAccounting therefore act on every row holding a key. payflags is set to 0 and
    // ChOwner to 1.
    unit.add(QStringLiteral(
                 "insert into %1 (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, paybpkey, "
                 "ChOwner, payartkey, insert_user, insert_date, edit_user, edit_date)\r\n"
                 "select :t, isnull((select max(paynum) from %1 where prkey = :t), 0) + 1, s.paytype, 0, :m, "
                 "s.paydate, s.payfishno, s.paydesc, s.paybpkey, 1, s.payartkey, :user, :today, null, null\r\n"
                 "from %1 s\r\n"
                 "where s.prkey = :p and s.paynum = :n and s.payflags = 0 and s.payartkey > 0 and s.payamount = :shown "
                 "and s.payamount >= :m\r\n"
                 "and (select isnull(cust_pay,0) - isnull(net_Price,0) from sh_sale.dbo.sh_vwProformas "
                 "where pr_key = :p) >= :m\r\n"
                 "and (select isnull(net_Price,0) - isnull(cust_pay,0) from sh_sale.dbo.sh_vwProformas "
                 "where pr_key = :t) >= :m\r\n"
                 "and exists (select 1 from sh_sale.dbo.sh_vwProformas where pr_key = :t and flags <> '3')")
                 .arg(kPay),
             p);
    unit.add(raise);
    // The source is reduced by the moved amount, still guarded by the shown amount, e.g. shown
    // 1000 and amount 400 leave 600 beside a new target row of 400.
    unit.add(QStringLiteral("update %1 set payamount = payamount - :m where prkey = :p and paynum = :n and "
                            "payflags = 0 and payamount = :shown")
                 .arg(kPay),
             p);
    unit.add(raise);
    const bool ok = unit.tryCommit();
    if (ok) csEdited = true;
    reread();
    // On failure only the generic save message is returned, not the database's reason.
    return {ok, ok ? QString() : VoucherStore::saveFailedMessage(), false};
}
