#pragma once

#include "db/Connection.h"
#include "db/Dataset.h"
#include "grid/GridColumn.h"

#include <QString>
#include <QStringList>

#include <optional>

class Session;

// What counts as a sale in the commission report (cbCommision).
enum class CommissionSales { All = 0, Settled = 1, ByMinRemainder = 2 };
// Whether sales returns lower the net sales (cbReback).
enum class CommissionReturns { Without = 0, With = 1 };

// The report's choices as the window's controls hold them.
struct CommissionFilters {
    QString fromDate;  // BDate
    QString toDate;    // EDate
    CommissionSales sales = CommissionSales::ByMinRemainder;
    CommissionReturns returns = CommissionReturns::Without;
    qint64 maxRemAmount = 0;  // eMaxRemAmount's value (never its display text)
};

// The shops' commission report "گزارش پورسانت فروشگاه ها" without widgets: its query and parameters, the
// defaults of its controls and its columns.
class CommissionReportLogic {
public:
    explicit CommissionReportLogic(const Session& session) : m_session(session) {}

    static QString caption() { return QStringLiteral("گزارش پورسانت فروشگاه ها"); }
    static QStringList salesCaptions();    // cbCommision, in item order
    static QStringList returnsCaptions();  // cbReback, in item order

    // The defaults of the controls: the first day of the server's month to the server's day, by minimum
    // remainder with the server's tolerance, without returns.
    CommissionFilters defaults() const;
    // eMaxRemAmount is shown exactly while "برحسب حداقل مانده" is chosen.
    static bool maxRemVisible(CommissionSales sales) { return sales == CommissionSales::ByMinRemainder; }

    // The 23-line query; lines 3 and 8 follow the choices. The dates (D1..D4) and the tolerance (M) are
    // parameters, see params().
    static QStringList buildSql(const CommissionFilters& filters);
    static Params params(const CommissionFilters& filters);
    // Builds and opens the report; a failure raises DbError (the dataset stays closed).
    static void open(Dataset& report, const CommissionFilters& filters);

    static QList<GridColumn> columns();

private:
    const Session& m_session;
};

// The commission steps of one shop "اقلام پورسانت" without widgets: the shop list, the steps query with its
// write-back to sh_Commission, the commands' enabling and the checks a step passes before it is written.
class CommissionItemsLogic {
public:
    explicit CommissionItemsLogic(const Session& session) : m_session(session) {}

    static QString caption() { return QStringLiteral("اقلام پورسانت"); }
    // Error class of a step refused by the checks; its message is the Persian text to show.
    static QString invalidClass() { return QStringLiteral("EInvalidStep"); }
    static QString saveErrorText() { return QStringLiteral("ایراد در ذخیره اطلاعات، با راهبر سامانه تماس بگیرید."); }

    // cbDept: the user's shops.
    QString shopsSql() const;
    // Sets the steps query, the update table and its key (dptkey, sale_Commission), and the checks that
    // every post passes.
    static void configure(Dataset& steps);
    // Reads the steps of one shop; failures raise DbError.
    static void open(Dataset& steps, qint64 shop);

    enum class Command { New, Save, Cancel, Delete, Exit };
    static bool isEnabled(Command command, const Dataset& steps);

    // Appends a step of the shop at 0 % and 0 rials.
    static void newStep(Dataset& steps, qint64 shop);

    // The message for a step with this percent and amount text, given the amounts of the shop's other steps;
    // nullopt when it may be written.
    static std::optional<QString> checkStep(const QVariant& percent, const QVariant& amount,
                                            const QList<double>& otherAmounts);
    // The same for the row being edited or inserted in the dataset.
    static std::optional<QString> checkRow(const Dataset& steps);

    // A number typed into a step's cell as text (separators, Persian digits) becomes the number; other text is
    // left for the checks to refuse.
    static void takeTypedNumber(Dataset& steps, const QString& field);

    // Keeps the dataset's write guard in step with the edited row: a row the checks refuse is refused by the
    // gateway as well, whatever starts the post (the grid moving to another row posts too). Call it after
    // every change of the row and of the state.
    static void guardRow(Dataset& steps);

    // Posts the edited row. A refused or failed post keeps the row in edit and answers the message to show.
    static std::optional<QString> save(Dataset& steps);
    // Deletes the current step; failures are not reported.
    static void deleteStep(Dataset& steps);

private:
    const Session& m_session;
};
