// The proforma list's state, print and design commands. Each acts on the current row (the final settlement
// also on the marked rows); the statements and their guards live in ProformaStateLogic, the print in
// ProformaPrint.
#include "proformas/InputProformasForm.h"

#include "proformas/ProformaPrint.h"
#include "proformas/ProformaPrintLogic.h"
#include "proformas/ProformaStateLogic.h"

#include "appsvc/DataModule.h"
#include "common/MessageBoxes.h"
#include "db/DbError.h"
#include "grid/DataGrid.h"
#include "grid/DatasetModel.h"

namespace {

QString NotAvailable() { return QStringLiteral("این عملیات هنوز در دسترس نیست."); }

}  // namespace

// Goes through the data module's DataSetRefresh when one is set; without it the dataset refreshes
// itself and a DbError is swallowed, so a failed re-read leaves the old rows on screen.
// updateCommands runs in both cases, so the enabled commands follow the rows now shown.
void TInputProformasForm::refreshInPlace() {
    if (m_dm) {
        m_dm->DataSetRefresh(mainQ());
    } else {
        try {
            mainQ().refresh();
        } catch (const DbError&) {
        }
    }
    updateCommands();
}

void TInputProformasForm::runStateCommand(ProformaCommand command) {
    // The key is read once, before any dialog opens, so each statement below acts on the row that
    // was current when the command was chosen.
    const ProformaRow row = ProformaRow::current(mainQ());
    if (!row.key) return;  // an empty list: no proforma to act on
    const qint64 key = *row.key;
    const ProformaStateLogic states(m_conn, m_session);
    // Used only after a statement succeeds: the list is refreshed and brought back by its pr_Key
    // column.
    const auto returnHere = [this] { refreshAndReturn(QStringLiteral("pr_Key")); };

    switch (command) {
    case ProformaCommand::Delete: {
        if (!ConfirmBox()) return;
        // On success the whole list is reloaded. A refusal gets the changed-proforma message. Any
        // other failure ends here with no message.
        const CommandOutcome done = states.deleteProforma(key);
        if (done)
            refreshList();
        else if (done.refused)
            InfoBox(ProformaStateLogic::changedMessage());
        return;
    }
    case ProformaCommand::GeneratePreInv: {
        if (!m_dm) {
            InfoBox(NotAvailable());
            return;
        }
        // The server's date is re-read before the question is asked, ahead of the warehouse
        // request.
        m_dm->RefreshServerToday();
        if (!ConfirmBox(ProformaStateLogic::requestQuestion())) return;
        const CommandOutcome done = states.warehouseRequest(key);
        if (done) {
            InfoBox(ProformaStateLogic::requestDoneMessage());
            returnHere();
        } else {
            // The reason, when one is given, goes on its own line under the fixed failure text.
            InfoBox(ProformaStateLogic::requestFailedMessage() +
                    (done.reason.isEmpty() ? QString() : u'\n' + done.reason));
        }
        return;
    }
    case ProformaCommand::BackToEdit:
        if (!m_dm) {
            InfoBox(NotAvailable());
            return;
        }
        // The data module decides whether going back to edit is allowed. A refusal is reported as
        // an existing request, and no question is asked.
        if (!m_dm->AlloweToBackToEdit(key)) {
            InfoBox(ProformaStateLogic::requestExistsMessage());
            return;
        }
        if (ConfirmBox() && states.changeState(StateChange::BackToEdit, key)) returnHere();
        return;
    case ProformaCommand::Final:
        finalSettlement(key);
        return;
    case ProformaCommand::UnFinal:
    case ProformaCommand::Reject:
    case ProformaCommand::UnReject: {
        // The three commands share one path and differ only in the StateChange passed: UnFinal
        // gives UnSettle, Reject gives Reject, UnReject gives UnReject.
        const StateChange change = command == ProformaCommand::UnFinal  ? StateChange::UnSettle
                                   : command == ProformaCommand::Reject ? StateChange::Reject
                                                                        : StateChange::UnReject;
        // A refused or failed change leaves the list as it is, without a message.
        if (ConfirmBox() && states.changeState(change, key)) returnHere();
        return;
    }
    case ProformaCommand::Clearing:
        // A row without a remaining fee does nothing, not even the question. The fee read from the
        // row is the amount written off.
        if (!row.remFee || !ConfirmBox()) return;
        if (states.writeOff(key, *row.remFee)) {
            InfoBox(ProformaStateLogic::writeOffDoneMessage());
            returnHere();
        }
        return;
    case ProformaCommand::Print: {
        // The row's printed value is widened to qint64. When the row has none, nullopt is passed.
        const std::optional<qint64> printed = row.printed ? std::optional<qint64>(qint64(*row.printed)) : std::nullopt;
        PrintProformaCommand(m_conn, m_session, m_sms, key, printed, this, [this] { refreshInPlace(); });
        return;
    }
    case ProformaCommand::CancelPrint: {
        if (!ConfirmBox(ProformaPrintLogic::cancelQuestion())) return;
        if (ProformaPrintLogic(m_conn, m_session).cancelPrint(key)) {
            // The list is refreshed before the message box, so the cancelled print already shows
            // behind it.
            refreshInPlace();
            InfoBox(ProformaPrintLogic::cancelDoneMessage());
        }
        return;
    }
    case ProformaCommand::SendPrint:
        PrintDispatchNote(m_conn, m_session, key, this);
        return;
    case ProformaCommand::EditPrintForm:
        DesignProformaTemplate(m_conn, m_session, key, this);
        return;
    default:
        return;
    }
}

void TInputProformasForm::finalSettlement(qint64 key) {
    const ProformaStateLogic states(m_conn, m_session);
    // Marked rows count only while the grid has marks enabled. Otherwise the list is empty and the
    // single current row is settled after a question.
    const QList<int> marked = mainGrid()->marksEnabled() ? mainGrid()->gridModel()->markedRows() : QList<int>();
    if (marked.isEmpty()) {
        if (ConfirmBox() && states.changeState(StateChange::Settle, key)) refreshAndReturn(QStringLiteral("pr_Key"));
        return;
    }
    // Marked rows: no question; only the rows in state "2" are settled, the others skipped, failures ignored.
    QList<ProformaStateLogic::MarkedRow> rows;
    for (int r : marked) {
        // Moving to each marked row changes the dataset's current row; the refreshList after
        // settleMarked reloads the list. A null flags value is passed on as an empty string.
        mainQ().moveTo(r);
        const ProformaRow at = ProformaRow::current(mainQ());
        if (at.key) rows.append({*at.key, at.flags.value_or(QString())});
    }
    states.settleMarked(rows);
    refreshList();
}
