/*
 * Builds and commits the server batches that delete a proforma, issue its warehouse request, move
 * it between states or write off its remaining amount. Each add method appends statements to a
 * UnitOfWork, and the matching public method commits that unit through run. Every batch re-checks
 * on the server the state it expects and raises the shared changed message when that state no
 * longer holds, so run can tell such a refusal from other failures. States are kept as text in
 * pr_OCNationalId2.
 */
#include "proformas/ProformaStateLogic.h"

#include "proformas/ProformaGuard.h"

#include "appsvc/DataModule.h"
#include "db/DbError.h"
#include "db/Objects.h"
#include "db/UnitOfWork.h"

namespace {

// Parameter name for the proforma key in every statement here.
const QString kKey = QStringLiteral("k");

// Raises the edit guard's message when the statement before it changed no row.
QString RaiseWhenNoRow() {
    return QStringLiteral("if @@ROWCOUNT = 0 raiserror(N'") + ProformaChangedMessage() + QStringLiteral("', 16, 1)");
}

// Quotes each state as an SQL literal, for example {"0","2"} becomes '0','2'.
QString StateList(const QStringList& states) {
    QStringList quoted;
    for (const QString& s : states) quoted << u'\'' + s + u'\'';
    return quoted.join(u',');
}

}  // namespace

// Each change gives the states it may start from and the state it leads to.
StateChangeRule RuleOf(StateChange change) {
    switch (change) {
    case StateChange::Settle:
        return {{QStringLiteral("0"), QStringLiteral("2")}, QStringLiteral("3")};
    case StateChange::SettleSelected:
        return {{QStringLiteral("2")}, QStringLiteral("3")};
    case StateChange::UnSettle:
        return {{QStringLiteral("3")}, QStringLiteral("2")};
    case StateChange::Reject:
        return {{QStringLiteral("2")}, QStringLiteral("4")};
    case StateChange::UnReject:
        return {{QStringLiteral("4")}, QStringLiteral("2")};
    case StateChange::BackToEdit:
        return {{QStringLiteral("2")}, QStringLiteral("1")};
    }
    return {};
}

QString ProformaStateLogic::requestQuestion() {
    return QStringLiteral(
        "با اجراي اين قسمت ضمن نهايي نمودن عمليات پيش فاکتور، درخواست انبار صادر و کليه عمليات مربوط به ويرايش بسته خواهد شد، ادامه مي دهيد؟");
}

QString ProformaStateLogic::requestDoneMessage() { return QStringLiteral("درخواست انبار با موفقيت ايجاد شد."); }

QString ProformaStateLogic::requestFailedMessage() {
    return QStringLiteral("ايراد در ايجاد درخواست انبار، با راهبر سامانه تماس بگيريد.");
}

QString ProformaStateLogic::requestExistsMessage() {
    return QStringLiteral("براي پيش فاکتور جاري درخواست انبار صادر شده است.");
}

QString ProformaStateLogic::writeOffDoneMessage() { return QStringLiteral("عملیات روند کردن با موفقیت انجام شد."); }

QString ProformaStateLogic::changedMessage() { return ProformaChangedMessage(); }

void ProformaStateLogic::addDelete(UnitOfWork& unit, qint64 key) {
    // State "1" and never printed: the rule every write to a proforma being edited checks.
    AddProformaEditableGuard(unit, key);
    // A posted payment (payartkey above 0) blocks the delete with the same changed message.
    unit.add(QStringLiteral("if exists (select 1 from ") + QLatin1String(obj::CustomerPay) +
                 QStringLiteral(" where prkey = :k and payartkey > 0) raiserror(N'") + ProformaChangedMessage() +
                 QStringLiteral("', 16, 1)"),
             {{kKey, key}});
    // Lines are deleted before the header, inside one unit.
    unit.add(QStringLiteral("delete from _ProformaTranses where prtr_ProformaKey = :k"), {{kKey, key}});
    unit.add(QStringLiteral("delete from _Proformas where pr_key = :k"), {{kKey, key}});
}

void ProformaStateLogic::addWarehouseRequest(UnitOfWork& unit, qint64 key) {
    // The procedure refuses a proforma that is not in state "1" or has no goods lines; it writes the link.
    unit.add(QStringLiteral("EXEC ") + QLatin1String(obj::GenerateInvArts) + QStringLiteral(" :k"), {{kKey, key}});
    // The reservation statement runs in the same unit as the request.
    unit.add(DataModule::MatReservedSql(), {{QStringLiteral("prKey"), key}});
}

// For example, Settle gives "update ... set pr_OCNationalId2 = '3' where pr_key = :k and
// pr_OCNationalId2 in ('0','2')", followed by a raise when no row changed.
void ProformaStateLogic::addStateChange(UnitOfWork& unit, StateChange change, qint64 key) {
    const StateChangeRule rule = RuleOf(change);
    QString sql = QStringLiteral("update _Proformas set pr_OCNationalId2 = '") + rule.to +
                  QStringLiteral("' where pr_key = :k and pr_OCNationalId2 in (") + StateList(rule.from) + u')';
    // BackToEdit is refused while a warehouse pre-document is still linked to the proforma.
    if (change == StateChange::BackToEdit)
        sql += QStringLiteral("\r\nand not exists (select 1 from ") + QLatin1String(obj::InvPreArts) + u',' +
               QLatin1String(obj::Relations) + QStringLiteral(" where ipart_key = prinvkey and prkey = :k)");
    unit.add(sql + QStringLiteral("\r\n") + RaiseWhenNoRow(), {{kKey, key}});
}

void ProformaStateLogic::addWriteOff(UnitOfWork& unit, qint64 key, double remFee) const {
    // Checks that the proforma is still in state 0 or 2 and that its remaining amount still
    // matches the caller's remFee to within 0.5.
    unit.add(QStringLiteral("if not exists (select 1 from ") + QLatin1String(obj::VwProformas0) +
                 QStringLiteral(" where pr_Key = :k and flags in ('0','2')"
                                " and abs(isNull(net_Price,0)-isNull(cust_pay,0) - :rem) < 0.5)"
                                " raiserror(N'") +
                 ProformaChangedMessage() + QStringLiteral("', 16, 1)"),
             {{kKey, key}, {QStringLiteral("rem"), remFee}});
    // The amount goes in the accounting lines' scale, as a number: 250 rials -> 2.5.
    unit.add(QStringLiteral("EXEC ") + QLatin1String(obj::GenerateBossDiscount) +
                 QStringLiteral(" :k, :a, :u, %1").arg(int(BossDiscountKind::WriteOff)),
             {{kKey, key},
              {QStringLiteral("a"), remFee / AccountingLineScale},
              {QStringLiteral("u"), m_session.user().userCode}});
}

// ok is set only after the commit succeeds; refused marks the shared changed message, and reason
// is filled only for HTTP 400 errors.
CommandOutcome ProformaStateLogic::run(UnitOfWork& unit) const {
    CommandOutcome out;
    try {
        unit.commit();
        out.ok = true;
    } catch (const DbError& e) {
        out.refused = IsProformaChangedError(e);
        // Only a statement the server refused carries a reason meant for the user.
        if (e.httpStatus() == 400) out.reason = e.message();
    }
    return out;
}

CommandOutcome ProformaStateLogic::deleteProforma(qint64 key) const {
    UnitOfWork unit(m_conn);
    addDelete(unit, key);
    return run(unit);
}

CommandOutcome ProformaStateLogic::warehouseRequest(qint64 key) const {
    UnitOfWork unit(m_conn);
    addWarehouseRequest(unit, key);
    return run(unit);
}

CommandOutcome ProformaStateLogic::changeState(StateChange change, qint64 key) const {
    UnitOfWork unit(m_conn);
    addStateChange(unit, change, key);
    return run(unit);
}

CommandOutcome ProformaStateLogic::writeOff(qint64 key, double remFee) const {
    UnitOfWork unit(m_conn);
    addWriteOff(unit, key, remFee);
    return run(unit);
}

// Only rows whose trimmed flag is "2" are tried. Each is committed on its own, so one failure does
// not stop the rest, and the result lists the keys whose outcome converts to true.
QList<qint64> ProformaStateLogic::settleMarked(const QList<MarkedRow>& rows) const {
    QList<qint64> settled;
    for (const MarkedRow& row : rows) {
        if (row.flags.trimmed() != QLatin1String("2")) continue;
        if (changeState(StateChange::SettleSelected, row.key)) settled.append(row.key);
    }
    return settled;
}
