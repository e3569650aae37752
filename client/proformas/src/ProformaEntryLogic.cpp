/*
 * Drives the proforma entry dialog's header, its customer and its sale lines over three datasets:
 * m_main for the header row, m_cust for the chosen customer, m_dtl for the lines. start (or
 * openHeader) loads a header by key, then its customer, then its lines. Edits go into m_main's
 * buffer, and storedTerms and bufferTerms compare that buffer with the stored row to decide
 * whether discounts must be cleared. save does not post the dataset: it builds a UnitOfWork of SQL
 * (a numbered insert or a guarded update of changed columns), commits it, drops the buffer and
 * re-reads the header by key. The current header key m_id and the chosen customer key m_custKey
 * are shared by every request built here.
 */
#include "proformas/ProformaEntryLogic.h"

#include "core/SolarDate.h"
#include "core/Text.h"
#include "db/DbError.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"
#include "proformas/DiscountLogic.h"
#include "proformas/ProformaGuard.h"

#include <QDate>
#include <QDateTime>

namespace {

const QString kKey = QStringLiteral("pr_key");
const QString kCust = QStringLiteral("pr_CustKey");
const QString kKind = QStringLiteral("pr_SalesKindKey");
const QString kPay = QStringLiteral("pr_PaymentMethodKey");

// The columns a new header is written with (pr_Num is numbered in the request, pr_key is the identity).
const char* const kNewColumns[] = {
    "pr_DocKind",          "pr_Dept",           "pr_CalcState",
    "pr_Series",           "pr_Date",           "pr_CustKey",
    "pr_SalesRepKey",      "pr_SalesAgentKey",  "pr_DebSide",
    "pr_SalesKindKey",     "pr_SalesCenterKey", "pr_DeliveryCondKey",
    "pr_PaymentMethodKey", "pr_DeliveryAddr",   "pr_SimulateDirectInfAsAD",
    "pr_ComboMatDisplay",  "pr_MatSumDisplay",  "pr_NoCurrInFF",
    "pr_KeepDescInFF",     "pr_Desc",           "pr_OtherNum",
    "pr_OCNationalId2",
};

// Accepts a QDate, a QDateTime (its date part) or text starting with a yyyy-MM-dd date. Any other
// text gives an invalid QDate.
QDate DateOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

ProformaEntryLogic::ProformaEntryLogic(Connection& connection, const Session& session, Dataset& mainQ)
    : m_conn(connection), m_session(session), m_main(mainQ), m_cust(&connection), m_dtl(&connection) {
    m_main.setConnection(&connection);
    m_main.setSql({QStringLiteral("select * from dbo._Proformas"), QStringLiteral("where pr_key =:p1")});
    // The header is written by the save's own requests; the table and key let the editors put it into editing.
    m_main.setUpdateTable(QStringLiteral("_Proformas"));
    m_main.setKeyFields({kKey});
    // The lines come from a view ordered by prtr_Order and then prtr_Key, so lines with equal
    // order keep a stable sequence.
    m_dtl.setSql({QStringLiteral("select * from sh_sale.dbo.sh_vwInvoice"), QStringLiteral("where pr_key =:p1"),
                  QStringLiteral("order by prtr_Order, prtr_Key")});
    m_dtl.setKeyFields({QStringLiteral("prtr_Key")});
}

QString ProformaEntryLogic::questionText(TermsQuestion question) {
    switch (question) {
    case TermsQuestion::PromotionToNormal:
        return QStringLiteral(
            "با تغيير نوع فروش از پروموشن به عادي، کليه تخفيف هاي در نظر گرفته شده حذف خواهد شد. "
            "ادامه مي دهيد؟");
    case TermsQuestion::CashToCheque:
        return QStringLiteral(
            "با تغيير نحوه پرداخت از نقدي به غيرنقدي، کليه تخفيف هاي در نظر گرفته شده حذف خواهد "
            "شد. ادامه مي دهيد؟");
    case TermsQuestion::None:
        break;
    }
    return {};
}

QString ProformaEntryLogic::deptListSql() {
    return QStringLiteral(
        "select sh_dept vid, sh_name vtitle from sh_sale.dbo.sh_users where sh_flags=1 order by sh_dept");
}

QString ProformaEntryLogic::centerListSql() {
    return QStringLiteral(
        "select sh_center vid, sh_name vtitle from sh_sale.dbo.sh_users where sh_flags=1 order by sh_dept");
}

QList<ProformaChoice> ProformaEntryLogic::kindChoices() {
    QList<ProformaChoice> out;
    for (SalesKind k : {SalesKind::Normal, SalesKind::Promotion, SalesKind::Company})
        out.append({int(k), SalesKindCaption(k)});
    return out;
}

QList<ProformaChoice> ProformaEntryLogic::deliveryChoices() {
    return {{int(DeliveryTerms::ShopDoor), DeliveryTermsCaption(DeliveryTerms::ShopDoor)},
            {int(DeliveryTerms::CustomerHome), DeliveryTermsCaption(DeliveryTerms::CustomerHome)}};
}

QList<ProformaChoice> ProformaEntryLogic::payChoices() {
    // The header's own caption of the cheque method is written without the blank of the code table's.
    return {{int(PaymentMethod::Cash), PaymentMethodCaption(PaymentMethod::Cash)},
            {int(PaymentMethod::Cheque), QStringLiteral("چکی (غیرنقدی)")}};
}

QString ProformaEntryLogic::clearDiscountsSql() {
    // Zeroes each line's direct discount and nulls every rule column from slot 0 up to
    // MaxLineRules minus 1. With two slots this gives "...prtr_DirectDiscount=0, <rule 0>=null,
    // <rule 1>=null where prtr_ProformaKey=:prKey", with the columns named by RuleColumn.
    QString sql = QStringLiteral("update _ProformaTranses set prtr_DirectDiscount=0, ");
    for (int slot = 0; slot < MaxLineRules; ++slot)
        sql += (slot ? QStringLiteral(", ") : QString()) + RuleColumn(slot) + QStringLiteral("=null");
    return sql + QStringLiteral(" where prtr_ProformaKey=:prKey");
}

TermsQuestion ProformaEntryLogic::KindChangeQuestion(int storedKind, int newKind, int pay) {
    // The question comes only when a stored Promotion kind becomes Normal or Company, and only for
    // a pay value other than 1 or 4. Any other change, such as Normal to Company, gives None.
    const bool normal = newKind == int(SalesKind::Normal) || newKind == int(SalesKind::Company);
    return pay != 1 && pay != 4 && storedKind == int(SalesKind::Promotion) && normal ? TermsQuestion::PromotionToNormal
                                                                                     : TermsQuestion::None;
}

TermsQuestion ProformaEntryLogic::PayChangeQuestion(int storedPay, int newPay, int kind) {
    // The question comes only for a Cash to Cheque change on a header whose kind is not Promotion;
    // Cheque to Cash never asks.
    return kind != int(SalesKind::Promotion) && storedPay == int(PaymentMethod::Cash) &&
                   newPay == int(PaymentMethod::Cheque)
               ? TermsQuestion::CashToCheque
               : TermsQuestion::None;
}

bool ProformaEntryLogic::ClearsDiscounts(const ProformaTerms& stored, const ProformaTerms& saved) {
    // Compares the kind and payment from before the edit with those being saved, using the same
    // two rules the questions use. The discounts are cleared when either rule fires.
    return KindChangeQuestion(stored.kind, saved.kind, saved.pay) != TermsQuestion::None ||
           PayChangeQuestion(stored.pay, saved.pay, saved.kind) != TermsQuestion::None;
}

void ProformaEntryLogic::start(qint64 id, int mode) {
    // Closes all three datasets and forgets the previous customer and any pending clear before
    // opening the new header, so nothing carries over from the last proforma.
    finish();
    m_id = id;
    m_mode = mode;
    m_custKey = 0;
    m_clearPending = false;
    openHeader(id);
}

void ProformaEntryLogic::openHeader(qint64 id) {
    m_cust.close();
    m_dtl.close();
    m_main.close();
    // The customer and lines are closed before the header, so no stale customer or line row stays
    // open while the new header is read.
    m_main.clearParams();
    m_main.setParam(QStringLiteral("p1"), id);
    m_main.open();
    if (!m_main.isEmpty() && !m_main.field(kCust).isNull()) loadCustomer(m_main.field(kCust).asInt());
    // Reads the lines by m_id, not by this method's argument, so callers set m_id first, as start
    // and save do.
    refreshLines();
}

void ProformaEntryLogic::newRecordDefaults() {
    const LoggedOnUser& u = m_session.user();
    QDate today;
    try {
        // The server's solar date is converted to a Gregorian date. A conversion that throws or
        // gives an invalid date falls back to the local date.
        today = QDate::fromString(SolarToGregorian(m_session.constants().serverToday), QStringLiteral("yyyy/MM/dd"));
    } catch (const std::exception&) {
    }
    if (!today.isValid()) today = QDate::currentDate();  // as the data module does when the server cannot tell
    const QVariant null;
    // pr_Num stays null here because it is numbered inside the insert request. pr_CustKey takes
    // m_custKey, the customer chosen before the insert began.
    const std::pair<const char*, QVariant> values[] = {
        {"pr_DocKind", 0},
        {"pr_Dept", u.defaultDept},
        {"pr_CalcState", 0},
        {"pr_Series", u.userYear},
        {"pr_Num", null},
        {"pr_Date", today},
        {"pr_CustKey", m_custKey},
        {"pr_SalesRepKey", null},
        {"pr_SalesAgentKey", null},
        {"pr_DebSide", 0},
        {"pr_SalesKindKey", 1},
        {"pr_SalesCenterKey", u.defaultCenter},
        {"pr_DeliveryCondKey", 1},
        {"pr_PaymentMethodKey", 1},
        {"pr_DeliveryAddr", QString(QLatin1String(""))},
        {"pr_SimulateDirectInfAsAD", 0},
        {"pr_ComboMatDisplay", 0},
        {"pr_MatSumDisplay", 0},
        {"pr_NoCurrInFF", 0},
        {"pr_KeepDescInFF", 1},
        {"pr_Desc", QString(QLatin1String(""))},
        {"pr_OtherNum", 0},
        {"pr_OCNationalId2", QStringLiteral("1")},
    };
    for (const auto& [name, value] : values) m_main.setValue(QLatin1String(name), value);
}

void ProformaEntryLogic::finish() {
    m_cust.close();
    m_dtl.close();
    m_main.close();
}

bool ProformaEntryLogic::isEditing() const {
    return m_main.state() == Dataset::State::Edit || m_main.state() == Dataset::State::Insert;
}

bool ProformaEntryLogic::actionsVisible() const {
    // Hidden in mode 1, for a key of zero or less, while no header row is loaded, and during an
    // edit or insert.
    return m_mode != 1 && m_id > 0 && m_main.isOpen() && !m_main.isEmpty() && !isEditing();
}

void ProformaEntryLogic::loadCustomer(qint64 key) {
    m_cust.close();
    m_cust.setSql({QStringLiteral("SELECT ic_Key,ic_DetKey,ic_Num,ic_Code,ic_Name, det_code,det_GovCode mobile,"
                                  "det_OtherName address,isNull(ic_SalesCalcGroupKey,0) as ic_SalesCalcGroupKey "
                                  "FROM _InvCenters,_dets"),
                   QStringLiteral("where ic_DetKey=det_key"), QStringLiteral("and ic_key = ") + QString::number(key)});
    m_cust.open();
    // A customer without a det_code is treated as none, and m_custKey becomes 0.
    m_custKey = !m_cust.isEmpty() && !m_cust.field(QStringLiteral("det_code")).isNull()
                    ? m_cust.field(QStringLiteral("ic_Key")).asInt()
                    : 0;
}

QString ProformaEntryLogic::customerCode() const {
    return m_cust.isOpen() && !m_cust.isEmpty() ? m_cust.field(QStringLiteral("det_code")).asString() : QString();
}

QString ProformaEntryLogic::customerName() const {
    return m_cust.isOpen() && !m_cust.isEmpty() ? m_cust.field(QStringLiteral("ic_Name")).asString() : QString();
}

QString ProformaEntryLogic::customerMobile() const {
    return m_cust.isOpen() && !m_cust.isEmpty() ? m_cust.field(QStringLiteral("mobile")).asString() : QString();
}

QString ProformaEntryLogic::customerAddress() const {
    return m_cust.isOpen() && !m_cust.isEmpty() ? m_cust.field(QStringLiteral("address")).asString() : QString();
}

qint64 ProformaEntryLogic::customerCalcGroup() const {
    return m_cust.isOpen() && !m_cust.isEmpty() ? m_cust.field(QStringLiteral("ic_SalesCalcGroupKey")).asInt() : 0;
}

QString ProformaEntryLogic::dateText() const {
    // The field is read only while inserting or when the header has a current row. Otherwise, or
    // when the date is null or unreadable, the server's date string is returned unchanged.
    const bool row = m_main.isOpen() && (isInserting() || m_main.recNo() >= 0);
    const QVariant v = row ? m_main.field(QStringLiteral("pr_Date")).value() : QVariant();
    const QDate d = v.isNull() ? QDate() : DateOf(v);
    if (!d.isValid()) return m_session.constants().serverToday;
    try {
        // The date is turned into text as yyyy/MM/dd before conversion to solar. A throwing
        // conversion yields an empty string.
        return GregorianToSolar(d.toString(QStringLiteral("yyyy/MM/dd")), true);
    } catch (const std::exception&) {
        return {};
    }
}

bool ProformaEntryLogic::findCustomerByCode(const QString& code) {
    // Looks up the customer by the code trimmed and passed through LatinDigits. No match, or a key
    // of 0 or less, returns false and leaves the header unchanged.
    const qint64 key = GetFieldValueChecked(QStringLiteral("_dets,_InvCenters"), QStringLiteral("ic_key"), m_conn,
                                            QStringLiteral("where ic_DetKey=det_key and det_code = :code"),
                                            {{QStringLiteral("code"), LatinDigits(code.trimmed())}})
                           .toLongLong();
    if (key <= 0) return false;
    chooseCustomer(key);
    return true;
}

void ProformaEntryLogic::chooseCustomer(qint64 key) {
    // Ignored in mode 1 and when no header is open. Otherwise the header is put into editing
    // first, so the new customer goes into the edit buffer.
    if (m_mode == 1 || !m_main.isOpen()) return;
    if (!isEditing()) m_main.edit();
    m_main.setValue(kCust, key);
    loadCustomer(key);
    // loadCustomer sets m_custKey to 0 when the customer has no det_code; assigning after it keeps
    // the chosen key anyway.
    m_custKey = key;
}

void ProformaEntryLogic::clearCustomerCode() { m_cust.close(); }

ProformaTerms ProformaEntryLogic::storedTerms() const {
    // With no stored row (inserting, or no current record) the buffer is the only source, so
    // stored and buffer terms are equal and no question is raised.
    if (isInserting() || m_main.recNo() < 0) return bufferTerms();
    // valueAt reads the row as stored, not the edit buffer that field() returns. This is what lets
    // a change be seen while editing.
    return {int(m_main.valueAt(m_main.recNo(), m_main.fieldIndex(kKind)).toLongLong()),
            int(m_main.valueAt(m_main.recNo(), m_main.fieldIndex(kPay)).toLongLong())};
}

ProformaTerms ProformaEntryLogic::bufferTerms() const {
    if (!m_main.isOpen() || (!isInserting() && m_main.recNo() < 0)) return {};
    return {int(m_main.field(kKind).asInt()), int(m_main.field(kPay).asInt())};
}

TermsQuestion ProformaEntryLogic::kindChanged() const {
    // A new header has no stored terms to lose, so only an edit of an existing one asks.
    if (isInserting() || !isEditing()) return TermsQuestion::None;
    const ProformaTerms now = bufferTerms();
    return KindChangeQuestion(storedTerms().kind, now.kind, now.pay);
}

TermsQuestion ProformaEntryLogic::payChanged() const {
    if (isInserting() || !isEditing()) return TermsQuestion::None;
    const ProformaTerms now = bufferTerms();
    return PayChangeQuestion(storedTerms().pay, now.pay, now.kind);
}

void ProformaEntryLogic::answerTermsQuestion(bool yes) {
    if (yes) {
        // Nothing is cleared yet: editUnit adds the discount clearing to the save only while this
        // flag is set and the terms still differ.
        m_clearPending = true;
        return;
    }
    // Answering no cancels the whole edit, not just the changed field.
    cancel();
}

bool ProformaEntryLogic::cancel() {
    m_clearPending = false;
    if (isEditing()) m_main.cancel();
    // Returns true when there is no header row left to show, so the caller can react to an empty
    // dialog.
    const bool empty = !m_main.isOpen() || m_main.isEmpty();
    if (!empty) {
        // The customer shown goes back to the stored one.
        try {
            m_cust.close();
            m_custKey = 0;
            if (!m_main.field(kCust).isNull()) loadCustomer(m_main.field(kCust).asInt());
        } catch (const DbError&) {
        }
    }
    return empty;
}

UnitOfWork ProformaEntryLogic::newProformaUnit() const {
    UnitOfWork unit(m_conn);
    unit.add(QStringLiteral("declare @num int, @key int"));
    // Numbers the header inside the request: the highest pr_Num in the same series plus one. With
    // series 3 whose highest number is 57, the header gets 58; a series with no rows gives 1. The
    // updlock and holdlock hints keep the rows read locked while the request's transaction lasts.
    unit.add(QStringLiteral("select @num = isnull(max(pr_Num),0)+1 from _Proformas with (updlock, holdlock) "
                            "where pr_Series = :series"),
             {{QStringLiteral("series"), m_main.field(QStringLiteral("pr_Series")).value()}});
    QStringList names{QStringLiteral("pr_Num")}, holders{QStringLiteral("@num")};
    Params params;
    for (const char* column : kNewColumns) {
        const QString name = QLatin1String(column);
        names.append(name);
        holders.append(u':' + name);
        // The customer is taken from m_custKey, not from the buffer's pr_CustKey. Every other
        // column comes from the edit buffer.
        params.insert(name, name == kCust ? QVariant(m_custKey) : m_main.field(name).value());
    }
    unit.add(QStringLiteral("insert into _Proformas (") + names.join(u',') + QStringLiteral(")\r\nvalues (") +
                 holders.join(u',') + u')',
             params);
    // The key of this insert, kept before any other insert of the request.
    unit.add(QStringLiteral("set @key = SCOPE_IDENTITY()"));
    unit.add(QStringLiteral("insert into sh_sale.dbo.sh_relations(prkey) values (@key)"));
    // The request's last result row holds the new key first; save reads column 0 of it.
    unit.add(QStringLiteral("select @key as pr_key, @num as pr_Num"));
    return unit;
}

UnitOfWork ProformaEntryLogic::editUnit() const {
    UnitOfWork unit(m_conn);
    // The guard goes in before the update, so it is part of the same request.
    AddProformaEditableGuard(unit, m_id);
    QStringList sets{kCust + QStringLiteral("=:cust")};
    // The params start with two entries, so the first changed column's holder is v2, the next v3,
    // and so on; each holder name is unique.
    Params params{{QStringLiteral("cust"), m_custKey}, {QStringLiteral("key"), m_id}};
    const int row = m_main.recNo();
    for (const QString& name : m_main.fieldNames()) {
        const int i = m_main.fieldIndex(name);
        if (name.compare(kCust, Qt::CaseInsensitive) == 0 || name.compare(kKey, Qt::CaseInsensitive) == 0) continue;
        const QVariant now = m_main.field(name).value();
        // A column is written only when its buffer value differs from the stored row by
        // SqlValuesEqual. pr_CustKey is always written from m_custKey, and pr_key never.
        if (SqlValuesEqual(now, m_main.valueAt(row, i))) continue;
        const QString holder = QStringLiteral("v%1").arg(params.size());
        sets.append(name + QStringLiteral("=:") + holder);
        params.insert(holder, now);
    }
    unit.add(QStringLiteral("update _Proformas set ") + sets.join(u',') + QStringLiteral(" where pr_key=:key"), params);
    // The terms are checked again at save time, so a question answered yes and then undone by
    // changing the field back clears nothing.
    if (m_clearPending && ClearsDiscounts(storedTerms(), bufferTerms()))
        unit.add(clearDiscountsSql(), {{QStringLiteral("prKey"), m_id}});
    return unit;
}

ProformaEntryLogic::SaveResult ProformaEntryLogic::save() {
    if (!isEditing()) return SaveResult::NothingToSave;
    // Both a new and an edited header need a customer. Without one nothing is sent.
    if (m_custKey == 0) return SaveResult::NoCustomer;
    qint64 key = m_id;
    try {
        if (isInserting()) {
            UnitOfWork unit = newProformaUnit();
            const ExecResult r = unit.commit();
            const ResultSet* rows = r.lastRows();
            key = rows && !rows->rows.isEmpty() ? rows->rows[0].value(0).toLongLong() : 0;
            // A commit that returns no key, or a key of 0 or less, is reported as Failed, like any
            // other DbError that is not the changed-proforma error.
            if (key <= 0) throw DbError(DbError::NoIdentity, QStringLiteral("the new proforma's key was not returned"));
        } else {
            UnitOfWork unit = editUnit();
            unit.commit();
        }
    } catch (const DbError& e) {
        return IsProformaChangedError(e) ? SaveResult::Changed : SaveResult::Failed;
    }
    // Written: show the header as stored. A failing re-read leaves the save standing (the dialog shows the
    // proforma again on its next show).
    m_main.cancel();
    m_clearPending = false;
    // m_id takes the new key before openHeader, so the lines are read for the saved proforma.
    m_id = key;
    try {
        openHeader(key);
    } catch (const DbError&) {
    }
    return SaveResult::Saved;
}

QString ProformaEntryLogic::messageFor(SaveResult result) {
    switch (result) {
    case SaveResult::NoCustomer:
        return noCustomerMessage();
    case SaveResult::Changed:
        return ProformaChangedMessage();
    case SaveResult::Failed:
        return saveFailedMessage();
    case SaveResult::NothingToSave:
    case SaveResult::Saved:
        break;
    }
    return {};
}

int ProformaEntryLogic::nextLineOrder() {
    const qint64 largest =
        GetFieldValueChecked(QStringLiteral("_ProformaTranses"), QStringLiteral("max(prtr_Order)"), m_conn,
                             QStringLiteral("where prtr_ProformaKey=:prKey"), {{QStringLiteral("prKey"), m_id}})
            .toLongLong();
    // The next line sorts 1024 past the current largest. A largest of 2048 gives 3072; a proforma
    // with no lines reads as 0 and gives 1024, which leaves room to put lines between.
    return int(largest + 1024);
}

bool ProformaEntryLogic::hasCurrentLine() const { return m_dtl.isOpen() && m_dtl.recNo() >= 0; }

SaleLineArgs ProformaEntryLogic::lineArgs(bool newLine) {
    SaleLineArgs a;
    a.proformaKey = m_id;
    // New lines get mode 2 and id 0, with an order read from the database. An existing line gets
    // mode 4 and its own key and order, or 0 for both when no line is current.
    a.mode = newLine ? 2 : 4;
    a.id = newLine || !hasCurrentLine() ? 0 : m_dtl.field(QStringLiteral("prtr_Key")).asInt();
    a.order =
        newLine ? nextLineOrder() : (hasCurrentLine() ? int(m_dtl.field(QStringLiteral("prtr_Order")).asInt()) : 0);
    // Without a header row the kind, delivery and pay go out as 0.
    const bool header = m_main.isOpen() && m_main.recNo() >= 0;
    a.kind = header ? int(m_main.field(kKind).asInt()) : 0;
    a.delivery = header ? int(m_main.field(QStringLiteral("pr_DeliveryCondKey")).asInt()) : 0;
    a.pay = header ? int(m_main.field(kPay).asInt()) : 0;
    a.custCalcGroupKey = customerCalcGroup();
    return a;
}

ProformaEntryLogic::DeleteResult ProformaEntryLogic::deleteCurrentLine() {
    if (!hasCurrentLine()) return DeleteResult::NoLine;
    UnitOfWork unit(m_conn);
    AddProformaEditableGuard(unit, m_id);
    // The delete also matches prtr_ProformaKey, so a line key from another proforma deletes
    // nothing.
    unit.add(
        QStringLiteral("delete from _ProformaTranses where prtr_Key=:line and prtr_ProformaKey=:prKey"),
        {{QStringLiteral("line"), m_dtl.field(QStringLiteral("prtr_Key")).asInt()}, {QStringLiteral("prKey"), m_id}});
    try {
        unit.commit();
    } catch (const DbError& e) {
        return IsProformaChangedError(e) ? DeleteResult::Changed : DeleteResult::Failed;
    }
    refreshLines();
    return DeleteResult::Deleted;
}

void ProformaEntryLogic::refreshLines() {
    const int row = m_dtl.isOpen() ? m_dtl.recNo() : -1;
    m_dtl.close();
    m_dtl.clearParams();
    m_dtl.setParam(QStringLiteral("p1"), m_id);
    try {
        m_dtl.open();
    } catch (const DbError&) {
        return;  // the grid stays empty; the next change reads again
    }
    // Goes back to the row it was on, clamped to the last row: from row 5 with 3 lines left it
    // lands on row 2. Row 0 is not restored, so the dataset stays where open put it.
    if (row > 0 && !m_dtl.isEmpty()) m_dtl.moveTo(std::min(row, m_dtl.recordCount() - 1));
}

ProformaPaymentArgs ProformaEntryLogic::paymentArgs() const {
    ProformaPaymentArgs a;
    a.prKey = m_id;
    a.mode = 4;
    a.dept = m_session.user().userDept;
    const bool header = m_main.isOpen() && m_main.recNo() >= 0;
    a.artDept = header ? m_main.field(QStringLiteral("pr_Dept")).asInt() : 0;
    // With no header row, the pay type defaults to 1 and the header's department to 0.
    a.payType = header ? int(m_main.field(kPay).asInt()) : 1;
    return a;
}
