#pragma once

#include "appsvc/Session.h"
#include "sms/Sms.h"

#include <functional>
#include <optional>

class Connection;
class DataModule;
class QWidget;

// How a print command ended.
enum class PrintResult {
    Refused,     // unposted payments and no right to print them
    Declined,    // the user answered no to the first-print question
    Failed,      // the print data could not be read (the error was shown)
    NotPrinted,  // the preview was closed without printing
    Printed,     // printed: recorded (or the record's failure shown), then the messages sent
};

// The print command over one proforma: the payments check, the question before the first print, the preview
// of the stored proforma template over the proforma's header and lines, and only after the user printed from
// it: the print record, then the SMS to the customer and to the managers. `printedCount` is the number of
// print records the caller shows (nullopt: read from the server). `afterRecord` runs once the print is
// recorded (the list refreshes in place there), before the messages go out.
PrintResult PrintProformaCommand(Connection& connection, const Session& session, const SmsAccount& sms, qint64 prKey,
                                 std::optional<qint64> printedCount, QWidget* parent,
                                 const std::function<void()>& afterRecord = {});

// For the windows that print a proforma by its key (the payment windows get it through a factory): the
// print command as above; true when the proforma was printed.
bool PrintProforma(Connection& connection, const Session& session, const SmsAccount& sms, qint64 prKey,
                   QWidget* parent);
// The same in the form the main window's factories pass along; printing needs nothing of the data module, which
// may be null.
bool PrintProforma(Connection& connection, const Session& session, DataModule* dataModule, const SmsAccount& sms,
                   qint64 prKey, QWidget* parent);

// The dispatch note: the stored dispatch template over the proforma's goods lines; nothing is recorded.
void PrintDispatchNote(Connection& connection, const Session& session, qint64 prKey, QWidget* parent);

// The design command: the local proforma template of the template folder in the designer, over the proforma.
void DesignProformaTemplate(Connection& connection, const Session& session, qint64 prKey, QWidget* parent);
