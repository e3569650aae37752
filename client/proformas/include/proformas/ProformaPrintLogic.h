#pragma once

#include "appsvc/Session.h"
#include "report/ReportData.h"

#include <QString>
#include <QStringList>
#include <QTime>

class Connection;
class Dataset;

// The proforma's payments as the print reads them: `unposted` payments still without an accounting voucher
// (refunds and cancellations not counted), and `paid`, the booked payments minus the booked refunds (goods
// cancellations are not money paid back).
struct ProformaPayments {
    qint64 unposted = 0;
    double paid = 0;
};

// The header values the print messages use, taken from the printed header row.
struct PrintedProforma {
    qint64 key = 0;
    qint64 customerKey = 0;
    QString shop;    // dpt_Name
    QString sdate;   // the proforma's Solar date
    double net = 0;  // net_Price
};

// What printing a proforma, its dispatch note and the design command need, without a screen: the three print
// queries, the payments, the print records and the SMS texts.
class ProformaPrintLogic {
public:
    ProformaPrintLogic(Connection& connection, const Session& session) : m_conn(connection), m_session(session) {}

    static QString proformaTemplate() { return QStringLiteral("PROFORMAS.FR3"); }
    static QString dispatchTemplate() { return QStringLiteral("SENDPROFORMAS.FR3"); }

    // ---- texts
    static QString unpostedPaymentsMessage();
    // The question before the first print: four lines, each ended by a line break.
    static QString firstPrintQuestion();
    static QString recordFailedMessage();
    static QString cancelQuestion();
    static QString cancelDoneMessage();
    static QString smsFailedMessage();

    // ---- queries
    // UnPaidQ (parameters p1, p2 = the proforma).
    static QStringList paymentsSql();
    // MPrintQ (parameter p1), published as mFactor.
    static QStringList headerSql();
    // PrintQ (parameters pr_key, pr_key2), published as fFactor. Line 7 keeps the goods lines and the
    // management discount lines for the proforma, only the goods lines (kind 0) for the dispatch note.
    static QStringList linesSql(bool dispatchNote);

    // Throws DbError when the payments cannot be read.
    ProformaPayments payments(qint64 key) const;
    // Unposted payments stop the print unless the user has the right PRINTEINVOICE.
    bool mayPrint(const ProformaPayments& payments) const;
    // The number of print records; throws DbError.
    qint64 printCount(qint64 key) const;

    // Opens MPrintQ and PrintQ over the proforma and answers them as the report's data (mFactor, fFactor).
    // Throws DbError. The header's values for the messages come back in `header` when given.
    report::ReportData openPrintData(Dataset& mPrintQ, Dataset& printQ, qint64 key, bool dispatchNote,
                                     PrintedProforma* header = nullptr) const;

    // One print record with today's date and the user; false when it could not be written.
    bool recordPrint(qint64 key) const;
    // Removes every print record of the proforma; false on failure.
    bool cancelPrint(qint64 key) const;

    // ---- SMS
    // The customer's text: purchase date, shop, net amount, paid and remainder (amounts with separators,
    // no decimals), each line ended by a line break.
    static QString customerSms(const QString& today, const QString& shop, double net, double paid);
    // The managers' text: proforma date, time of the print (HH:mm) and shop, net amount and paid.
    static QString managersSms(const QString& sdate, const QTime& time, const QString& shop, double net, double paid);
    // The customer's mobile number from the customer view; empty when none or unreadable.
    QString customerMobile(qint64 customerKey) const;

private:
    Connection& m_conn;
    const Session& m_session;
};
