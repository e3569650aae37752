#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class Connection;

// The commands of the transfer list's menu, in menu order.
enum class InventoryCommand {
    Refresh,
    Items,
    Detect,
    DeleteArtKey,
    EnterDirectArtKey,
    EnterArtKey,
    GenerateReceive,
    Excel,
    Exit,
};
inline constexpr int kInventoryCommandCount = 9;

struct InventoryCommandInfo {
    InventoryCommand id;
    const char* name;  // object name of the menu item
    const char* caption;
    const char* shortcut;  // QKeySequence text, empty for none
    bool separatorAfter;
};
const std::array<InventoryCommandInfo, kInventoryCommandCount>& InventoryCommands();

// The values of a list row that the commands read; nullopt = NULL (or no row at all).
struct TransferRow {
    std::optional<qint64> artKey;
    std::optional<qint64> iartKey;
    std::optional<qint64> iakKey;
    std::optional<qint64> targetStKey;
    std::optional<qint64> cnt;
    std::optional<double> matSum;
    std::optional<qint64> refNum;

    // The current row of the list; all nullopt when it is closed or empty.
    static TransferRow current(const Dataset& list);
    // Row `row` of the list (dataset order) without moving the current row.
    static TransferRow at(const Dataset& list, int row);
};

// The voucher kind a receipt can be made for: a transfer sent to the store.
inline constexpr qint64 kTransferKind = 13;

// How a manual pairing ended. Every outcome but Paired shows its message.
enum class PairOutcome {
    Paired,
    OwnKey,        // the key of the current row
    NotInList,     // no row of the list has that key
    TargetPaired,  // two-way: the target is already paired (also when another workstation paired it meanwhile)
    SameKind,      // one-way: both vouchers of the same kind
    Failed,        // the write failed (silent, as every update of the window)
};

// What the transfer list decides without a screen: the list query, the store list, the commands' visibility
// and enabling, the pairing and receipt writes.
//
// Pairing both ways is one request that pairs only vouchers still unpaired: two workstations pairing at the
// same time can never leave a half pair or overwrite a pairing.
class InventoryListLogic {
public:
    InventoryListLogic(Connection& connection, const Session& session) : m_conn(connection), m_session(session) {}

    // The fourteen lines of the list query with the markers "[aConditions]" and "[bConditions]".
    static QStringList sqlTemplate();
    // The list for one store (the centre key of cbStore); the working period goes in as literals.
    QStringList buildSql(qint64 store) const;
    // cbStore's statement: the stores of the user's shops (empty shop list: no store).
    QString storeListSql() const;

    static QString loadingMessage() { return QStringLiteral("درحال بارگذاري اطلاعات پيش فاکتورها مي باشد."); }

    // Visibility by rights; "ایجاد سند ورود به انبار" also after Ctrl+F7 (`receiptUnlocked`).
    bool isVisible(InventoryCommand command, bool receiptUnlocked) const;
    bool isEnabled(InventoryCommand command, const TransferRow& row) const;
    // The save button of a manual pairing is enabled for a key that is not empty and not "0".
    static bool canSaveKey(const QString& text);

    // The receipt of the row's transfer when one exists: a receipt in the store with the same line count and
    // goods checksum that is unpaired or already paired with this transfer; 0 when there is none. A failed
    // look-up gives 0.
    qint64 existingReceipt(const TransferRow& row, qint64 store) const;
    static QString receiptExistsText(qint64 key);
    // The user may make receipts only with a key in the accounting system; otherwise nothing is sent.
    bool canMakeReceipt() const { return m_session.user().userRavokKey > 0; }
    static QString noRavokKeyText() { return QStringLiteral("کد کاربر در راوک برای شما تعریف نشده است."); }
    // The server makes the receipt of the row's transfer, paired both ways. False on failure.
    bool generateReceipt(const TransferRow& row) const;
    QString generateReceiptSql(const TransferRow& row) const;

    // Automatic detection: every unpaired transfer with exactly one unpaired receipt of the same line count and
    // checksum in the store is paired with it both ways. Rows with several candidates are left alone. Returns
    // the number of pairs made. `between` runs after each row (the window lets pending events run).
    int detectRelatedVouchers(const Dataset& list, qint64 store, const std::function<void()>& between = {}) const;

    // Two-way pairing of the current row with the row whose key was typed. The list moves to that row when it
    // exists (the caller re-reads after Paired).
    PairOutcome pairTwoWay(Dataset& list, const QString& typedKey) const;
    // One-way pairing: only the current row's voucher gets the typed key.
    PairOutcome pairOneWay(Dataset& list, const QString& typedKey) const;
    // Pairs two vouchers both ways when both are still unpaired; false (nothing written) otherwise.
    bool pairBoth(qint64 a, qint64 b) const;
    // Clears the current voucher's pairing (one side only).
    bool clearPairing(const TransferRow& row) const;

    static QString messageOf(PairOutcome outcome);

private:
    Connection& m_conn;
    const Session& m_session;
};
