/*
 * Runs the proforma print flow: check payments, ask before the first print, load the header and
 * line data, show the report, record the print and then send text messages. The preparation steps
 * report database errors in a box and stop; from the moment the report has been printed the flow
 * no longer stops, so a failed record or failed messages only produce notices. The dispatch note
 * and template design reuse the same data loading but record nothing and send nothing.
 */
#include "proformas/ProformaPrint.h"

#include "proformas/ProformaPrintLogic.h"

#include "common/MessageBoxes.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "report/StoredReport.h"

#include <QTime>

namespace {

// Both messages go out even when the first fails; one box names what went wrong, after the print is recorded.
void SendPrintMessages(const ProformaPrintLogic& logic, const Session& session, const SmsAccount& sms,
                       const PrintedProforma& header, double paid) {
    // Errors from both sends are collected so that the user sees a single box.
    QStringList errors;
    try {
        SendLocalSMS(sms,
                     ProformaPrintLogic::customerSms(session.constants().serverToday, header.shop, header.net, paid),
                     logic.customerMobile(header.customerKey));
    } catch (const SmsError& e) {
        errors << QString::fromUtf8(e.what());
    }
    try {
        // The managers' message carries the proforma date and the client's current clock time,
        // formatted in managersSms.
        SendMultiSMS(sms,
                     ProformaPrintLogic::managersSms(header.sdate, QTime::currentTime(), header.shop, header.net, paid),
                     session.constants().managerMobiles);
    } catch (const SmsError& e) {
        errors << QString::fromUtf8(e.what());
    }
    if (!errors.isEmpty()) InfoBox(ProformaPrintLogic::smsFailedMessage() + u'\n' + errors.join(u'\n'));
}

}  // namespace

// Returns Refused when unposted payments block printing, Declined when the user says no at the
// first print, Failed on a database error while preparing, NotPrinted when the report was not
// printed, and Printed otherwise. A caller that already knows the print count passes it in, which
// skips the count query.
PrintResult PrintProformaCommand(Connection& connection, const Session& session, const SmsAccount& sms, qint64 prKey,
                                 std::optional<qint64> printedCount, QWidget* parent,
                                 const std::function<void()>& afterRecord) {
    const ProformaPrintLogic logic(connection, session);
    ProformaPayments payments;
    PrintedProforma header;
    report::ReportData data;
    try {
        payments = logic.payments(prKey);
        if (!logic.mayPrint(payments)) {
            InfoBox(ProformaPrintLogic::unpostedPaymentsMessage());
            return PrintResult::Refused;
        }
        if (!printedCount) printedCount = logic.printCount(prKey);
        // The warning is shown only before the first print, when no print has been recorded.
        if (*printedCount == 0 && !ConfirmBox(ProformaPrintLogic::firstPrintQuestion())) return PrintResult::Declined;
        Dataset mPrintQ, printQ;
        data = logic.openPrintData(mPrintQ, printQ, prKey, false, &header);
    } catch (const DbError& e) {
        DbErrorBox(e);
        return PrintResult::Failed;
    }

    // When the report reports no print, nothing is recorded and no message is sent.
    if (!report::Get_FastReport(connection, ProformaPrintLogic::proformaTemplate(), data, parent))
        return PrintResult::NotPrinted;

    if (logic.recordPrint(prKey)) {
        // afterRecord runs only when the print record was written.
        if (afterRecord) afterRecord();
    } else {
        InfoBox(ProformaPrintLogic::recordFailedMessage());
    }
    // The customer holds the printed proforma whether or not the record could be written.
    SendPrintMessages(logic, session, sms, header, payments.paid);
    return PrintResult::Printed;
}

bool PrintProforma(Connection& connection, const Session& session, const SmsAccount& sms, qint64 prKey,
                   QWidget* parent) {
    // Wrapper that looks up the print count itself and is true only for a completed print.
    return PrintProformaCommand(connection, session, sms, prKey, std::nullopt, parent) == PrintResult::Printed;
}

// Overload that ignores the data module pointer.
bool PrintProforma(Connection& connection, const Session& session, DataModule*, const SmsAccount& sms, qint64 prKey,
                   QWidget* parent) {
    return PrintProforma(connection, session, sms, prKey, parent);
}

// Prints only the lines of transaction kind 0, with no payment check, no confirmation, no print
// record and no messages.
void PrintDispatchNote(Connection& connection, const Session& session, qint64 prKey, QWidget* parent) {
    const ProformaPrintLogic logic(connection, session);
    report::ReportData data;
    try {
        Dataset mPrintQ, printQ;
        data = logic.openPrintData(mPrintQ, printQ, prKey, true);
    } catch (const DbError& e) {
        DbErrorBox(e);
        return;
    }
    report::Get_FastReport(connection, ProformaPrintLogic::dispatchTemplate(), data, parent);
}

void DesignProformaTemplate(Connection& connection, const Session& session, qint64 prKey, QWidget* parent) {
    const ProformaPrintLogic logic(connection, session);
    report::ReportData data;
    try {
        Dataset mPrintQ, printQ;
        data = logic.openPrintData(mPrintQ, printQ, prKey, false);
    } catch (const DbError& e) {
        DbErrorBox(e);
        return;
    }
    // Opens the designer on the template folder with real data from this proforma.
    report::DesignReport(session.folders().templateFolder, data, parent, ProformaPrintLogic::proformaTemplate());
}
