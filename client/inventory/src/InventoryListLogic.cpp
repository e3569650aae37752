/*
 * Builds the SQL and runs the statements behind the inventory list form. It produces the
 * send/receive union query for a store and period, the store list, the per-command visibility and
 * enabled rules, the receipt lookup and generation, and the pairing of related vouchers through
 * art_refnum in _Arts. TransferRow copies one dataset row into optional numbers, with an absent
 * field, a null or a non-number becoming nullopt; every rule and write below works from such rows.
 * Two-way pairing writes both sides in one unit, each guarded to succeed only while unpaired;
 * one-way pairing writes only the current side, unguarded. pairTwoWay and pairOneWay move the
 * dataset's current row to the typed key before writing.
 */
#include "inventory/InventoryListLogic.h"

#include "core/Text.h"
#include "db/QueryRoutines.h"
#include "db/UnitOfWork.h"
#include "grid/ListFilters.h"
#include "grid/RowValues.h"

#include <QCoreApplication>

namespace {

const QString kArts = QStringLiteral("_VavIR_4rarur.dbo._Arts");
const QString kReceipts = QStringLiteral("sh_Sale.dbo.sh_vwReceive");

// The cast truncates toward zero: 12.9 becomes 12, and nullopt stays nullopt.
std::optional<qint64> WholeNumber(const std::optional<double>& v) {
    return v ? std::optional<qint64>(qint64(*v)) : std::nullopt;
}

// Gives nullopt when the field is not in the query, when the value is null or invalid, or when it
// does not convert to a number.
std::optional<double> NumberAt(const Dataset& list, int row, const QString& field) {
    const int index = list.fieldIndex(field);
    if (index < 0) return std::nullopt;
    const QVariant v = list.valueAt(row, index);
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A key typed into eArtKey: digits (Persian ones too), nothing else.
std::optional<qint64> TypedKey(const QString& text) {
    // "  ۱۲ " becomes "12", giving 12. More than 18 digits is refused, which keeps toLongLong
    // within range, since every 18-digit number fits in qint64.
    const QString digits = LatinDigits(text.trimmed());
    if (!IsNumberText(digits) || digits.size() > 18) return std::nullopt;
    return digits.toLongLong();
}

// Finds the row of the list with that voucher key and makes it current.
bool LocateKey(Dataset& list, qint64 key) { return list.isOpen() && list.locate(QStringLiteral("artKey"), key); }

}  // namespace

const std::array<InventoryCommandInfo, kInventoryCommandCount>& InventoryCommands() {
    // Entry order is the order in which the form adds the actions, and each name becomes the
    // action's objectName. Of these entries only Exit has a shortcut.
    static const std::array<InventoryCommandInfo, kInventoryCommandCount> commands = {{
        {InventoryCommand::Refresh, "RefreshBtn", "تهیه لیست", "", false},
        {InventoryCommand::Items, "N1", "لیست اقلام", "", false},
        {InventoryCommand::Detect, "checkAutomaticBtn", "شناسائی هوشمند اسناد مرتبط", "", false},
        {InventoryCommand::DeleteArtKey, "deleteArtkeyBtn", "پاک کردن شماره توالی مرتبط", "", false},
        {InventoryCommand::EnterDirectArtKey, "enterDirectArtKeyBtn", "ثبت شماره توالی یک طرفه", "", false},
        {InventoryCommand::EnterArtKey, "enterArtKeyBtn", "ثبت شماره توالی دو طرفه", "", false},
        {InventoryCommand::GenerateReceive, "generateRecieveBtn", "ایجاد سند ورود به انبار", "", true},
        {InventoryCommand::Excel, "ExcelBtn", "انتقال به اکسل", "", true},
        {InventoryCommand::Exit, "ExitBtn", "بستن", "Alt+X", false},
    }};
    return commands;
}

TransferRow TransferRow::current(const Dataset& list) {
    // A closed list or one with no current record gives a row with every member nullopt.
    if (!list.isOpen() || list.recNo() < 0) return {};
    return at(list, list.recNo());
}

TransferRow TransferRow::at(const Dataset& list, int row) {
    TransferRow r;
    // An index outside 0..recordCount()-1 also gives an empty row.
    if (!list.isOpen() || row < 0 || row >= list.recordCount()) return r;
    r.artKey = WholeNumber(NumberAt(list, row, QStringLiteral("artKey")));
    r.iartKey = WholeNumber(NumberAt(list, row, QStringLiteral("iartKey")));
    r.iakKey = WholeNumber(NumberAt(list, row, QStringLiteral("iakKey")));
    r.targetStKey = WholeNumber(NumberAt(list, row, QStringLiteral("targetSTKey")));
    r.cnt = WholeNumber(NumberAt(list, row, QStringLiteral("cnt")));
    // matSum keeps its fraction; every other field is truncated to a whole number.
    r.matSum = NumberAt(list, row, QStringLiteral("matSum"));
    r.refNum = WholeNumber(NumberAt(list, row, QStringLiteral("art_RefNum")));
    return r;
}

QStringList InventoryListLogic::sqlTemplate() {
    // The send view is filtered by [aConditions] and the receive view by [bConditions]; the union
    // is sorted by sdate, then iartKey.
    return {
        QStringLiteral("select * from ("),
        QStringLiteral("SELECT "),
        QStringLiteral("\tiartKey,artKey,artDate,sdate,stKey,stCode,stName,stCenter,targetSTKey,"),
        QStringLiteral("\ticKey,icCode,icName,iakKey,iakCode,iakName,cnt,matSum,art_RefNum"),
        QStringLiteral("FROM sh_Sale.dbo.sh_vwSend"),
        QStringLiteral("[aConditions]"),
        QStringLiteral("union all"),
        QStringLiteral("SELECT "),
        QStringLiteral("\tiartKey,artKey,artDate,sdate,stKey,stCode,stName,stCenter,targetSTKey,"),
        QStringLiteral("\ticKey,icCode,icName,iakKey,iakCode,iakName,cnt,matSum,art_RefNum"),
        QStringLiteral("FROM sh_Sale.dbo.sh_vwReceive"),
        QStringLiteral("[bConditions]"),
        QStringLiteral(") Q"),
        QStringLiteral("order by sdate,iartKey"),
    };
}

QStringList InventoryListLogic::buildSql(qint64 store) const {
    const LoggedOnUser& user = m_session.user();
    const QString period = QStringLiteral("where  sdate between ") + SqlText(user.userBeginDate) +
                           QStringLiteral(" and ") + SqlText(user.userEndDate);
    // Sends are filtered by the issuing store (icKey) and receipts by the receiving store
    // (stCenter). For store 92, a ends in "icKey = 92" and b ends in "stCenter = 92".
    const QString a = period + QStringLiteral(" and  icKey = ") + QString::number(store);
    const QString b = period + QStringLiteral(" and  stCenter = ") + QString::number(store);
    QStringList lines;
    for (const QString& line : sqlTemplate())
        lines << ReplaceAll(QStringLiteral("[bConditions]"), b, ReplaceAll(QStringLiteral("[aConditions]"), a, line));
    return lines;
}

QString InventoryListLogic::storeListSql() const {
    const QString shops = m_session.rights().userDeptList;
    // Only a list of whole numbers reaches the SQL; anything else gives no store.
    return QStringLiteral(
               "SELECT centerKey vid,sh_name vtitle FROM sh_sale.dbo.sh_users where sh_flags=1 and sh_dept in ") +
           (IsNumberSet(shops) ? shops : QStringLiteral("(0) and 1=0")) + QStringLiteral(" order by sh_center");
}

bool InventoryListLogic::isVisible(InventoryCommand command, bool receiptUnlocked) const {
    const Rights& rights = m_session.rights();
    switch (command) {
    case InventoryCommand::DeleteArtKey:
        return rights.allow(Right::DeleteArtKey);
    case InventoryCommand::EnterDirectArtKey:
        return rights.allow(Right::EnterDirectArtKey);
    case InventoryCommand::EnterArtKey:
        return rights.allow(Right::EnterArtKey);
    case InventoryCommand::GenerateReceive:
        // Visible with a key in the accounting system, or after Ctrl+F7 without one. The remaining
        // commands are always visible.
        return canMakeReceipt() || receiptUnlocked;
    default:
        return true;
    }
}

bool InventoryListLogic::isEnabled(InventoryCommand command, const TransferRow& row) const {
    // The rules read the current row; with the list closed (or empty) every one of them gives false.
    const bool hasRow = row.artKey.has_value();
    switch (command) {
    case InventoryCommand::DeleteArtKey:
        return hasRow && row.refNum.has_value();
    case InventoryCommand::EnterDirectArtKey:
    case InventoryCommand::EnterArtKey:
        return hasRow && !row.refNum.has_value();
    case InventoryCommand::GenerateReceive:
        // Comparing an optional with the constant gives false when iakKey is nullopt, so a row
        // without a kind never counts as a transfer.
        return hasRow && row.iakKey == kTransferKind && !row.refNum.has_value();
    default:
        return true;
    }
}

// Checks the raw edit text: empty text and exactly "0" disable saving.
bool InventoryListLogic::canSaveKey(const QString& text) { return !text.isEmpty() && text != QStringLiteral("0"); }

qint64 InventoryListLogic::existingReceipt(const TransferRow& row, qint64 store) const {
    // Without the voucher key, count or sum there is nothing to match, and the answer is 0, as it
    // is when no receipt matches.
    if (!row.artKey || !row.cnt || !row.matSum) return 0;
    const QVariant key = GetFieldValue(
        kReceipts, QStringLiteral("artKey"), m_conn,
        QStringLiteral(
            "where cnt=:cnt and matSum=:sum and stCenter=:store and (art_RefNum is null or art_RefNum = :t)"),
        {{QStringLiteral("cnt"), *row.cnt},
         {QStringLiteral("sum"), *row.matSum},
         {QStringLiteral("store"), store},
         {QStringLiteral("t"), *row.artKey}});
    return key.toLongLong();
}

QString InventoryListLogic::receiptExistsText(qint64 key) {
    return QStringLiteral("این سند با شماره توالی ") + QString::number(key) + QStringLiteral(" قبلا صادر شده است.");
}

QString InventoryListLogic::generateReceiptSql(const TransferRow& row) const {
    // Missing values are sent as 0. For artKey 8, user key 101, iartKey 3 and target store 93 the
    // text ends in "sh_GenerateReceiveArt 8 , 101 , 3 , 93;".
    return QStringLiteral("EXEC\tsh_Sale.dbo.sh_GenerateReceiveArt ") + QString::number(row.artKey.value_or(0)) +
           QStringLiteral(" , ") + QString::number(m_session.user().userRavokKey) + QStringLiteral(" , ") +
           QString::number(row.iartKey.value_or(0)) + QStringLiteral(" , ") +
           QString::number(row.targetStKey.value_or(0)) + QStringLiteral(";");
}

bool InventoryListLogic::generateReceipt(const TransferRow& row) const {
    // The key check is repeated here, so the Ctrl+F7 unlock in the form can show the command but
    // never make it send.
    if (!canMakeReceipt() || !row.artKey) return false;
    return ExecSql(generateReceiptSql(row), m_conn);
}

bool InventoryListLogic::pairBoth(qint64 a, qint64 b) const {
    // Each side only while it is still unpaired; otherwise the request fails and writes nothing.
    const QString guarded =
        QStringLiteral(
            "update _VavIR_4rarur.dbo._Arts set art_refnum=:ref where art_key=:key and art_refnum is null\n"
            "if @@ROWCOUNT = 0 raiserror('%1', 16, 1)")
            .arg(messageOf(PairOutcome::TargetPaired));
    UnitOfWork unit(m_conn);
    // a points to b and b to a: pairing 8 with 5 sets art_refnum 5 on row 8 and 8 on row 5.
    unit.add(guarded, {{QStringLiteral("ref"), b}, {QStringLiteral("key"), a}});
    unit.add(guarded, {{QStringLiteral("ref"), a}, {QStringLiteral("key"), b}});
    return unit.tryCommit();
}

int InventoryListLogic::detectRelatedVouchers(const Dataset& list, qint64 store,
                                              const std::function<void()>& between) const {
    int pairs = 0;
    if (!list.isOpen()) return 0;
    for (int r = 0; r < list.recordCount(); ++r) {
        const TransferRow row = TransferRow::at(list, r);
        // Only unpaired transfers with a key, count and sum are tried; any other row is skipped
        // but still followed by the between callback.
        if (row.iakKey == kTransferKind && !row.refNum && row.artKey && row.cnt && row.matSum) {
            // Exactly one unpaired candidate, or none at all: a guess between two receipts is not made.
            const qint64 found =
                GetFieldValue(
                    kReceipts, QStringLiteral("case when count(*) = 1 then min(artKey) else 0 end"), m_conn,
                    QStringLiteral("where cnt=:cnt and matSum=:sum and stCenter=:store and art_RefNum is null"),
                    {{QStringLiteral("cnt"), *row.cnt},
                     {QStringLiteral("sum"), *row.matSum},
                     {QStringLiteral("store"), store}})
                    .toLongLong();
            // A receipt paired earlier in the same scan already has art_RefNum set in the
            // database, so later queries no longer find it; the list itself is not re-read during
            // the scan. The count returned is the number of pairs written.
            if (found > 0 && pairBoth(*row.artKey, found)) ++pairs;
        }
        if (between) between();
    }
    return pairs;
}

PairOutcome InventoryListLogic::pairTwoWay(Dataset& list, const QString& typedKey) const {
    const TransferRow current = TransferRow::current(list);
    const std::optional<qint64> key = TypedKey(typedKey);
    // An optional comparison: a nullopt key never equals a real voucher key, so a typed "6" on row
    // 6 gives OwnKey, while unreadable text reaches NotInList.
    if (!current.artKey) return PairOutcome::NotInList;
    if (key == current.artKey) return PairOutcome::OwnKey;
    // The row that was current is remembered before the list moves to the target.
    const qint64 source = *current.artKey;
    if (!key || !LocateKey(list, *key)) return PairOutcome::NotInList;
    // Pairing a voucher that already has its partner would leave that partner pointing at it.
    if (TransferRow::current(list).refNum) return PairOutcome::TargetPaired;
    if (pairBoth(source, *key)) return PairOutcome::Paired;
    // Refused by the server when either side was paired meanwhile (by another workstation).
    return PairOutcome::TargetPaired;
}

// Unlike pairTwoWay, the target's own pairing is neither checked nor written; only the current
// row's art_refnum is overwritten, without a null guard.
PairOutcome InventoryListLogic::pairOneWay(Dataset& list, const QString& typedKey) const {
    const TransferRow current = TransferRow::current(list);
    const std::optional<qint64> key = TypedKey(typedKey);
    if (!current.artKey) return PairOutcome::NotInList;
    if (key == current.artKey) return PairOutcome::OwnKey;
    if (!key || !LocateKey(list, *key)) return PairOutcome::NotInList;
    // Rows of the same kind, or two rows both without a kind, cannot be linked one way.
    if (TransferRow::current(list).iakKey == current.iakKey) return PairOutcome::SameKind;
    const bool ok = ExecSql(QStringLiteral("update _VavIR_4rarur.dbo._Arts set art_refnum=:ref where art_key=:key"),
                            m_conn, {{QStringLiteral("ref"), *key}, {QStringLiteral("key"), *current.artKey}});
    return ok ? PairOutcome::Paired : PairOutcome::Failed;
}

bool InventoryListLogic::clearPairing(const TransferRow& row) const {
    // Only this row's side is cleared; a partner pointing back at it keeps its art_refnum.
    if (!row.artKey) return false;
    return ExecSql(QStringLiteral("update _VavIR_4rarur.dbo._Arts set art_refnum=null where art_key=:key"), m_conn,
                   {{QStringLiteral("key"), *row.artKey}});
}

QString InventoryListLogic::messageOf(PairOutcome outcome) {
    switch (outcome) {
    case PairOutcome::OwnKey:
        return QStringLiteral("شماره توالی رکورد جاری را نمی توانید وارد کنید.");
    case PairOutcome::NotInList:
        return QStringLiteral("شماره توالی در لیست موجود نیست.");
    case PairOutcome::TargetPaired:
        return QStringLiteral("این شماره توالی قبلا به سند دیگری مرتبط شده است.");
    case PairOutcome::SameKind:
        return QStringLiteral("شماره توالی را صحیح نمی باشد.");
    case PairOutcome::Paired:
    case PairOutcome::Failed:
        break;
    }
    // Paired and Failed fall through to an empty string, which the form treats as no message.
    return {};
}
