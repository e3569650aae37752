#pragma once

#include "appsvc/Session.h"
#include "db/ResultSet.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;
class UnitOfWork;

// The state commands of the proforma list without a screen: delete, warehouse request, back to editing,
// final settlement and its reversal, cancellation and its reversal, write-off of the remainder.
//
// Each command is ONE request with its guard inside it: the statement carries the state the list showed
// (its from-state) and raises when the proforma is no longer in it, so a stale list, a second user or a
// retried click never moves a proforma from a state it has already left, and nothing is half done.

// The state changes of the life cycle.
enum class StateChange {
    Settle,          // final settlement of one proforma: "0" or "2" -> "3"
    SettleSelected,  // final settlement of a marked row: "2" -> "3" (rows of other states are skipped)
    UnSettle,        // "3" -> "2"
    Reject,          // cancel the proforma: "2" -> "4"
    UnReject,        // cancel the cancellation: "4" -> "2"
    BackToEdit,      // "2" -> "1", only while no warehouse request voucher is linked
};

struct StateChangeRule {
    QStringList from;  // state codes the proforma must be in
    QString to;
};
StateChangeRule RuleOf(StateChange change);

// What a command's request answered. `reason` is the server's own text when the request failed (the
// procedure's Persian reason, or the guard's message); empty on success.
struct CommandOutcome {
    bool ok = false;
    bool refused = false;  // the guard found the proforma changed
    QString reason;
    explicit operator bool() const { return ok; }
};

class ProformaStateLogic {
public:
    ProformaStateLogic(Connection& connection, const Session& session) : m_conn(connection), m_session(session) {}

    // ---- texts of the commands
    static QString requestQuestion();
    static QString requestDoneMessage();
    static QString requestFailedMessage();
    // Back to editing while the warehouse request voucher exists.
    static QString requestExistsMessage();
    static QString writeOffDoneMessage();
    // The guard's refusal (the proforma edit guard's text).
    static QString changedMessage();

    // ---- the requests, as units of work (text and parameters are what goes on the wire)
    // Delete: state "1", never printed, no payment with an accounting voucher; then lines and header.
    static void addDelete(UnitOfWork& unit, qint64 key);
    // Warehouse request: the procedure, then the reservation marking of the request it made.
    static void addWarehouseRequest(UnitOfWork& unit, qint64 key);
    static void addStateChange(UnitOfWork& unit, StateChange change, qint64 key);
    // Write-off of the remainder `remFee` (rials) the list shows: the procedure gets remFee / 100 as a number
    // (kind 11 accumulates). Refused unless the proforma is still in state "0" or "2" with that remainder, so a
    // retry never writes the remainder off twice.
    void addWriteOff(UnitOfWork& unit, qint64 key, double remFee) const;

    // ---- running them
    CommandOutcome deleteProforma(qint64 key) const;
    CommandOutcome warehouseRequest(qint64 key) const;
    CommandOutcome changeState(StateChange change, qint64 key) const;
    CommandOutcome writeOff(qint64 key, double remFee) const;

    // A marked row of the list: its key and its `flags` as the list shows them.
    struct MarkedRow {
        qint64 key = 0;
        QString flags;
    };
    // Final settlement of the marked rows: each row whose flags is "2" on its own request; others skipped,
    // failures ignored. Answers the keys settled.
    QList<qint64> settleMarked(const QList<MarkedRow>& rows) const;

private:
    CommandOutcome run(UnitOfWork& unit) const;

    Connection& m_conn;
    const Session& m_session;
};
