/*
 * Provides the edit logic behind two account-list screens: cheque owners, and points of sale per
 * department. Each class wraps one updatable dataset over its table and offers open, add, save and
 * remove to a form. Each also offers two account lookups, ledgerSearch and detailSearch, that
 * start at the current row's account key. The matching ledgerValues and detailValues turn a chosen
 * account into field values for the row. ChequeOwnersLogic saves through the dataset's own post,
 * with key allocation and one retry. BranchPosLogic saves through an explicit unit of work scoped
 * to csDept.
 */
#include "payments/AccountListsLogic.h"

#include "core/Text.h"
#include "db/QueryRoutines.h"
#include "db/UnitOfWork.h"

namespace {

// Table names used as the update target of each dataset and in the key-allocation and clash-check
// queries.
const QString kOwners = QStringLiteral("sh_Sale.dbo.sh_ChequeOwners");
const QString kBranchPos = QStringLiteral("sh_sale.dbo.sh_branchpos");

// Builds the lookup over detail accounts. filter is text beginning with "and", so it is appended
// to a condition that already exists. startKey is the account the lookup opens on, and callers
// pass 0 when they have no current row.
AccountSearch DetailSearch(const QString& filter, qint64 startKey) {
    return {QStringLiteral("فرم جستجوی تفصیلی"),
            QStringLiteral("dbo._dets"),
            QStringLiteral("det_key"),
            QStringLiteral("det_code"),
            QStringLiteral("cast(det_name as nvarchar(250))"),
            QStringLiteral("det_code"),
            filter,
            startKey};
}

// det_name of a detail account, the key a parameter.
QString DetailName(Connection& conn, qint64 key) {
    return GetFieldValueChecked(QStringLiteral("dbo._dets"), QStringLiteral("det_name"), conn,
                                QStringLiteral("where det_key = :key"), {{QStringLiteral("key"), key}})
        .toString();
}

}  // namespace

// Ledger lookup with an empty filter, so the whole _accs table is offered. startKey works as in
// DetailSearch.
AccountSearch LedgerAccountSearch(qint64 startKey) {
    return {QStringLiteral("فرم جستجوی سرفصل حسابداری"),
            QStringLiteral("_accs"),
            QStringLiteral("acc_key"),
            QStringLiteral("acc_code"),
            QStringLiteral("acc_name"),
            QStringLiteral("acc_code"),
            QString(),
            startKey};
}

// Only the update table and the co_key key field are fixed here. The select text is set on every
// open, so open must run before the dataset is used.
ChequeOwnersLogic::ChequeOwnersLogic(Connection& connection) : m_conn(connection), m_q(&connection) {
    m_q.setUpdateTable(kOwners);
    m_q.setKeyFields({QStringLiteral("co_key")});
}

void ChequeOwnersLogic::open() {
    OrderStr = QStringLiteral("order by co_key");
    csFormVal = 7;
    // The dataset is closed before its SQL is replaced so the next open runs the new text. post
    // also calls open to reload after a lost commit.
    m_q.close();
    m_q.setSql({QStringLiteral("select * from sh_Sale.dbo.sh_ChequeOwners"), OrderStr});
    m_q.open();
}

// Reserves the next co_key before appending. If allocation fails, no row is appended and false
// tells the caller nothing changed.
bool ChequeOwnersLogic::insert() {
    qint64 key = 0;
    try {
        key = GetNextNumberChecked(kOwners, QStringLiteral("co_key"), m_conn, QString(), 1);
    } catch (const DbError&) {
        return false;
    }
    m_q.append();
    m_q.setValue(QStringLiteral("co_key"), key);
    // Every column gets a non-null default: keys 0, codes "0", names empty. post's clash check
    // compares against these values through isnull(...,0).
    m_q.setValue(QStringLiteral("co_name"), QString());
    m_q.setValue(QStringLiteral("co_accKey"), 0);
    m_q.setValue(QStringLiteral("co_AccCode"), QStringLiteral("0"));
    m_q.setValue(QStringLiteral("co_accName"), QString());
    m_q.setValue(QStringLiteral("co_DetKey"), 0);
    m_q.setValue(QStringLiteral("co_detCode"), QStringLiteral("0"));
    m_q.setValue(QStringLiteral("co_DetName"), QString());
    return true;
}

bool ChequeOwnersLogic::post() {
    // With no pending edit or insert there is nothing to write, and the call counts as success.
    if (m_q.state() != Dataset::State::Edit && m_q.state() != Dataset::State::Insert) return true;
    // The three name fields are passed through ToArabicLetters before saving. Null fields are left
    // null.
    for (const char* name : {"co_name", "co_accName", "co_DetName"}) {
        const QString field = QLatin1String(name);
        if (!m_q.field(field).isNull()) m_q.setValue(field, ToArabicLetters(m_q.field(field).asString()));
    }
    // At most two posts are made: the first one, and one retry after an insert's key turns out to
    // be taken.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            m_q.post();
            return true;
        } catch (const DbError&) {
            // A failed edit, or a second failed insert, is not retried.
            if (m_q.state() != Dataset::State::Insert || attempt > 0) return false;
            // Another administrator may have taken the number: then take the next one and try once more.
            try {
                const qint64 key = m_q.field(QStringLiteral("co_key")).asInt();
                const qint64 taken =
                    GetFieldValueChecked(kOwners, QStringLiteral("count(*)"), m_conn,
                                         QStringLiteral("where co_key = :key"), {{QStringLiteral("key"), key}})
                        .toLongLong();
                // No row holds the key, so the failure was not a key clash and a new number would
                // not help.
                if (taken == 0) return false;
                // The number holds exactly this owner: an earlier attempt of this post committed and its answer
                // was lost. Taking the next number would store the owner twice.
                const qint64 same =
                    GetFieldValueChecked(kOwners, QStringLiteral("count(*)"), m_conn,
                                         QStringLiteral("where co_key = :key and co_name = :name and "
                                                        "isnull(co_accKey,0) = :acc and isnull(co_DetKey,0) = :det"),
                                         {{QStringLiteral("key"), key},
                                          {QStringLiteral("name"), m_q.field(QStringLiteral("co_name")).asString()},
                                          {QStringLiteral("acc"), m_q.field(QStringLiteral("co_accKey")).asInt()},
                                          {QStringLiteral("det"), m_q.field(QStringLiteral("co_DetKey")).asInt()}})
                        .toLongLong();
                // The pending insert is dropped and the list is reloaded, so the row already
                // committed shows and becomes current. The result is reported as a successful
                // post.
                if (same > 0) {
                    m_q.cancel();
                    open();
                    m_q.locate(QStringLiteral("co_key"), key);
                    return true;
                }
                // Example: key 15 is held by a different owner, so taken is 1 and same is 0. A
                // fresh number such as 16 is set, and the loop posts once more.
                m_q.setValue(QStringLiteral("co_key"),
                             GetNextNumberChecked(kOwners, QStringLiteral("co_key"), m_conn, QString(), 1));
            } catch (const DbError&) {
                return false;
            }
        }
    }
    return false;
}

// A failed delete cancels so the dataset leaves its pending state, and false is returned without a
// message.
bool ChequeOwnersLogic::remove() {
    try {
        m_q.deleteRecord();
        return true;
    } catch (const DbError&) {
        m_q.cancel();
        return false;
    }
}

AccountSearch ChequeOwnersLogic::ledgerSearch() const {
    // The lookup starts at the current owner's ledger account, or at 0 while the dataset is
    // closed.
    return LedgerAccountSearch(m_q.isOpen() ? m_q.field(QStringLiteral("co_accKey")).asInt() : 0);
}

AccountSearch ChequeOwnersLogic::detailSearch() const {
    // The filter text assembled here reads: and det_code like '211%' and det_ChildrenDigitCount=0.
    return DetailSearch(QStringLiteral("and det_code like ") + QStringLiteral("'") + QStringLiteral("211%") +
                            QStringLiteral("'") + QStringLiteral(" and det_ChildrenDigitCount=0"),
                        m_q.isOpen() ? m_q.field(QStringLiteral("co_DetKey")).asInt() : 0);
}

// Only builds the field map; the caller applies it to the row.
QVariantMap ChequeOwnersLogic::ledgerValues(qint64 key, const QString& code, const QString& name) const {
    return {
        {QStringLiteral("co_accKey"), key}, {QStringLiteral("co_AccCode"), code}, {QStringLiteral("co_accName"), name}};
}

QVariantMap ChequeOwnersLogic::detailValues(qint64 key, const QString& code) const {
    // The name is read from the database by key, so the stored det_name is used, not one supplied
    // by the caller.
    const QString name = DetailName(m_conn, key);
    QVariantMap values{
        {QStringLiteral("co_DetKey"), key}, {QStringLiteral("co_detCode"), code}, {QStringLiteral("co_DetName"), name}};
    // An owner with no name yet takes the detail account's name. For example, a row fresh from
    // insert has co_name "", so choosing a detail account fills co_name with that account's name.
    if (m_q.field(QStringLiteral("co_name")).asString().isEmpty()) values.insert(QStringLiteral("co_name"), name);
    return values;
}

// Copies the current row's keys and codes into public members for the caller. It gives false when
// the dataset is closed or has no current record (recNo below 0); otherwise it returns csGetData.
bool ChequeOwnersLogic::pick() {
    if (!m_q.isOpen() || m_q.recNo() < 0) return false;
    coKey = m_q.field(QStringLiteral("co_key")).asInt();
    accKey = m_q.field(QStringLiteral("co_accKey")).asInt();
    accCode = m_q.field(QStringLiteral("co_AccCode")).asString();
    detKey = m_q.field(QStringLiteral("co_DetKey")).asInt();
    detCode = m_q.field(QStringLiteral("co_detCode")).asString();
    return csGetData;
}

BranchPosLogic::BranchPosLogic(Connection& connection) : m_conn(connection), m_q(&connection) {
    // The :p1 parameter is bound in open. The pair bp_userid and bp_key identifies a row, as the
    // update in save also assumes.
    m_q.setSql({QStringLiteral("select * from sh_sale.dbo.sh_branchpos"), QStringLiteral("where bp_userid = :p1"),
                QStringLiteral("order by bp_code")});
    m_q.setUpdateTable(kBranchPos);
    m_q.setKeyFields({QStringLiteral("bp_userid"), QStringLiteral("bp_key")});
}

void BranchPosLogic::open() {
    m_q.close();
    // csDept must be set before open; only that department's rows are loaded.
    m_q.setParam(QStringLiteral("p1"), csDept);
    m_q.open();
}

bool BranchPosLogic::isEditing() const {
    return m_q.state() == Dataset::State::Edit || m_q.state() == Dataset::State::Insert;
}

// A new row belongs to csDept. bp_key and bp_acckey start at 0, which save rejects until both a
// detail and a ledger account are chosen.
void BranchPosLogic::append() {
    m_q.append();
    m_q.setValue(QStringLiteral("bp_userid"), csDept);
    m_q.setValue(QStringLiteral("bp_key"), 0);
    m_q.setValue(QStringLiteral("bp_code"), QString());
    m_q.setValue(QStringLiteral("bp_name"), QString());
    m_q.setValue(QStringLiteral("bp_acc"), QString());
    m_q.setValue(QStringLiteral("bp_acckey"), 0);
    m_q.setValue(QStringLiteral("bp_type"), 0);
}

void BranchPosLogic::edit() {
    // Editing starts only from browse mode and only with a current row.
    if (isBrowsing() && !m_q.isEmpty()) m_q.edit();
}

// Returns an empty string on success or when nothing is pending; otherwise it returns the message
// to show. The dataset's buffer is not posted: all writes go through SQL.
QString BranchPosLogic::save() {
    if (!isEditing()) return {};
    const qint64 key = m_q.field(QStringLiteral("bp_key")).asInt();
    const qint64 accKey = m_q.field(QStringLiteral("bp_acckey")).asInt();
    // For example, a row whose detail account was never picked has bp_key 0 and gets
    // accountsMissingMessage.
    if (key <= 0 || accKey <= 0) return accountsMissingMessage();
    Params row{{QStringLiteral("dept"), csDept},
               {QStringLiteral("key"), key},
               {QStringLiteral("code"), m_q.field(QStringLiteral("bp_code")).asString()},
               {QStringLiteral("name"), m_q.field(QStringLiteral("bp_name")).asString()},
               {QStringLiteral("acc"), m_q.field(QStringLiteral("bp_acc")).asString()},
               {QStringLiteral("acckey"), accKey},
               {QStringLiteral("type"), m_q.field(QStringLiteral("bp_type")).asInt()}};
    // Every statement added below is committed together or not at all.
    UnitOfWork unit(m_conn);
    if (m_q.state() == Dataset::State::Insert) {
        unit.add(QStringLiteral("insert into sh_sale.dbo.sh_branchpos (bp_userid, bp_key, bp_code, bp_name, bp_acc, "
                                "bp_acckey, bp_type) values (:dept, :key, :code, :name, :acc, :acckey, :type)"),
                 row);
    } else {
        // The edit may change bp_key itself. So the where clause uses the value read through
        // valueAt at the current record, not the edited field.
        row.insert(QStringLiteral("old"), m_q.valueAt(m_q.recNo(), m_q.fieldIndex(QStringLiteral("bp_key"))));
        unit.add(QStringLiteral("update sh_sale.dbo.sh_branchpos set bp_key = :key, bp_code = :code, bp_name = :name, "
                                "bp_acc = :acc, bp_acckey = :acckey, bp_type = :type\r\n"
                                "where bp_userid = :dept and bp_key = :old"),
                 row);
        // The unit raises an error when the update matched no row or several rows, so tryCommit
        // fails instead of silently changing nothing.
        unit.add(QStringLiteral("if @@ROWCOUNT <> 1 RAISERROR(N'row changed', 16, 1)"));
    }
    // Name and code belong to the detail account: every shop's row of it shows the same; the ledger
    // account and the kind stay each shop's own.
    unit.add(QStringLiteral("update sh_sale.dbo.sh_branchpos set bp_name = :name, bp_code = :code where bp_key = :key"),
             {{QStringLiteral("name"), row.value(QStringLiteral("name"))},
              {QStringLiteral("code"), row.value(QStringLiteral("code"))},
              {QStringLiteral("key"), key}});
    // On failure the edit buffer is kept, so the user can correct it and save again.
    if (!unit.tryCommit()) return AccountSaveMessage();
    // The buffer is dropped because the row is already written. The list is then reloaded and the
    // cursor is moved to the saved key.
    m_q.cancel();
    try {
        m_q.refresh();
        m_q.locate(QStringLiteral("bp_key"), key);
    } catch (const DbError&) {
    }
    return {};
}

void BranchPosLogic::remove() {
    try {
        // A failed delete only cancels; no message is returned.
        m_q.deleteRecord();
    } catch (const DbError&) {
        m_q.cancel();
    }
}

AccountSearch BranchPosLogic::ledgerSearch() const {
    return LedgerAccountSearch(m_q.isOpen() ? m_q.field(QStringLiteral("bp_acckey")).asInt() : 0);
}

AccountSearch BranchPosLogic::detailSearch() const {
    // bp_key holds the detail account key (see detailValues), so the lookup opens on the row's
    // detail account among codes starting with 32.
    return DetailSearch(QStringLiteral("and det_code like '32%'"),
                        m_q.isOpen() ? m_q.field(QStringLiteral("bp_key")).asInt() : 0);
}

// The ledger account fills bp_acckey and bp_acc; the name is not stored for it.
QVariantMap BranchPosLogic::ledgerValues(qint64 key, const QString& code) const {
    return {{QStringLiteral("bp_acckey"), key}, {QStringLiteral("bp_acc"), code}};
}

// Choosing a detail account sets the row key itself, and its name is read from the database.
QVariantMap BranchPosLogic::detailValues(qint64 key, const QString& code) const {
    return {{QStringLiteral("bp_key"), key},
            {QStringLiteral("bp_code"), code},
            {QStringLiteral("bp_name"), DetailName(m_conn, key)}};
}
