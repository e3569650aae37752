/*
 * Builds the SQL for the customer payment list from a filter set, decides which list commands are
 * shown and enabled, and passes row commands on to PaymentStore and VoucherStore. buildSql returns
 * the statement as separate clauses. Its where part opens with "prkey>0", so every later condition
 * can begin with "and". Visibility depends only on session rights. Enabledness depends on the row
 * under the cursor, read with CurrentPayment only while the dataset is browsing. The command
 * methods neither reread nor reposition the list themselves.
 */
#include "payments/PaymentListLogic.h"

#include "core/Text.h"
#include "grid/ListFilters.h"
#include "payments/PaymentEntryLogic.h"

namespace {

// This takes the place of a condition when a filter value cannot be read as a number, so that the
// query returns nothing instead of silently dropping the filter.
const QString kNoRows = QStringLiteral("and 1=0");

// "(0,1)" of whole numbers, or the empty text when `numbers` holds anything else.
QString NumberSet(const QVariantList& numbers) {
    QStringList out;
    for (const QVariant& v : numbers) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok) return {};
        out << QString::number(n);
    }
    return u'(' + out.join(u',') + u')';
}

}  // namespace

PaymentListLogic::PaymentListLogic(Connection& connection, const Session& session)
    : m_conn(connection), m_session(session) {}

// With userYear 1402 this gives "1402/01/01".
QString PaymentListLogic::defaultBeginDate() const { return QStringLiteral("%1/01/01").arg(m_session.user().userYear); }

QStringList PaymentListLogic::buildSql(const PaymentListFilters& f, const QString& orderStr) const {
    // ChOwner1: the cheque is made out to the company (owner 1), for the check-box column.
    const QString columns = QStringLiteral(
        " sh_sale.dbo.sh_vwCustomerPay.*,case when payflags=0 then payamount else (-1)*payamount end payamount_f,"
        "case when ChOwner=1 then 1 else 0 end ChOwner1 ");
    QStringList sql;
    // With rowLimit 50 the head reads "select  TOP(50) ... from ...". A limit of zero or below
    // leaves TOP out. payamount_f keeps the amount for payflags 0 and negates it for any other
    // flags.
    sql << QStringLiteral("select ") +
               (f.rowLimit > 0 ? QStringLiteral(" TOP(%1)").arg(f.rowLimit) + columns : columns) +
               QStringLiteral(" from sh_sale.dbo.sh_vwCustomerPay");
    sql << QStringLiteral("where prkey>0");
    if (f.noArts) sql << QStringLiteral("and payartkey = 0");
    sql << DateRangeCondition(QStringLiteral("paydate"), f.bDate, f.eDate);
    if (f.payType > 0) sql << QStringLiteral("and paytype = ") + QString::number(f.payType);
    // The user's department list goes in as well as the chosen shops; the condition itself is
    // built by ShopCondition.
    sql << ShopCondition(QStringLiteral("dpt_num"), f.shops, m_session.rights().userDeptList);
    if (!f.flags.isEmpty()) {
        const QString set = NumberSet(f.flags);
        sql << (set.isEmpty() ? kNoRows : QStringLiteral("and payflags in ") + set);
    }
    const QString num = LatinDigits(f.num).trimmed();
    // Digits are made Latin before the check, so the number test and the SQL both see ASCII
    // digits. Text that passes is put into the statement as is, and anything else yields no rows.
    if (!num.isEmpty()) sql << (IsNumberText(num) ? QStringLiteral("and pr_Num = ") + num : kNoRows);
    const QString like = BuildLikeCondition(QStringLiteral("ic_Name"), f.title, QStringLiteral("And"));
    if (!like.isEmpty()) sql << like;
    // The order text must stay last, after every condition.
    sql << orderStr;
    return sql;
}

bool PaymentListLogic::isShown(Command command) const {
    const Rights& r = m_session.rights();
    switch (command) {
    case Command::CancelItems:
    case Command::Refund:
        return r.allow(Right::CustomerRepay);
    case Command::DelArts:
        return r.allow(Right::DeleteArts);
    default:
        return true;
    }
}

// Outside Browse state, or with the dataset closed, an empty PaymentRow stands in, so the
// row-dependent commands are judged on no row at all.
bool PaymentListLogic::isEnabled(Command command, const Dataset& list) const {
    const bool browsing = list.isOpen() && list.state() == Dataset::State::Browse;
    const PaymentRow row = browsing ? CurrentPayment(list) : PaymentRow();
    switch (command) {
    case Command::Edit:
    case Command::Delete:
    case Command::GenerateArt:
        return row.withoutVoucher();
    case Command::DateActions:
    case Command::DateChange:
    case Command::DateSync:
    case Command::ShowArt:
    case Command::DelArts:
        return row.withVoucher();
    case Command::Show:
    case Command::ShowProforma:
    case Command::PrintProforma:
        return row.isValid();
    default:
        return true;
    }
}

PaymentCommandResult PaymentListLogic::removePayment(const PaymentRow& row) {
    // Only a payment with no voucher may be removed. A message is passed on only when the store
    // answers Refused, and other failures return empty text.
    if (!row.withoutVoucher()) return {};
    const PaymentSaveResult r = PaymentStore(m_conn).remove(row.prKey, row.payNum);
    return {r.outcome == PaymentSaveResult::Saved, r.outcome == PaymentSaveResult::Refused ? r.message : QString(),
            false};
}

PaymentCommandResult PaymentListLogic::makeVoucher(const PaymentRow& row) {
    // The refusal test runs before any write. This list asks for the Plain refund procedure names,
    // while the proforma panel asks for New.
    if (VoucherStore::refusedFor(row, m_session.user().unrestrictedUser))
        return {false, VoucherStore::refundRefusedMessage(), false};
    const VoucherOutcome o =
        VoucherStore(m_conn).make(row, m_session.user().userCode, VoucherStore::RefundNames::Plain);
    return {o.ok, o.message, false};
}

PaymentCommandResult PaymentListLogic::removeVoucher(const PaymentRow& row) {
    const VoucherOutcome o = VoucherStore(m_conn).remove(row);
    return {o.ok, o.message, false};
}

VoucherOutcome PaymentListLogic::editDate(const PaymentRow& row, const QString& solarDate) {
    return VoucherStore(m_conn).editDate(row, solarDate);
}

VoucherOutcome PaymentListLogic::dateFromAccounting(const PaymentRow& row) {
    return VoucherStore(m_conn).dateFromAccounting(row);
}
