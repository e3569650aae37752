#pragma once

#include "appsvc/Session.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>

class Dataset;
class DbError;

// The stock report's filters as the window's controls hold them.
struct BalanceFilters {
    QString code;                // eCode: part of the goods code
    QString title;               // eTitle: words of the goods name
    QVariantList stores;         // ticked store keys of cbStocks; none = every store
    std::array<bool, 3> show{};  // cbShow: has firm, reserved, total balance
};

// What the stock balance report decides without a screen: its query, the store list and the messages.
class BalanceMatLogic {
public:
    explicit BalanceMatLogic(const Session& session) : m_session(session) {}

    // The nine lines with the markers "@itrKey" and "@iptrKey".
    static QStringList sqlTemplate();
    // The report's query. The cut-off keys go in as digits; the code and the name only as literals; ticked
    // stores only as whole numbers (anything else gives an empty report: "and 1=0").
    QStringList buildSql(const BalanceFilters& filters) const;

    static QString storeListSql() {
        return QStringLiteral("select st_key vid,st_name vtitle from _Stocks order by st_key");
    }
    static QString storeHint() { return QStringLiteral("انتخاب انبار"); }
    // cbShow: the three balance filters and their lines, in item order.
    static QStringList showCaptions();
    static QStringList showLines();

    // Without a ticked store the report covers every store: the user is asked first.
    static bool needsQuestion(const BalanceFilters& filters) { return filters.stores.isEmpty(); }
    static QString questionText();

    // Closes the dataset, sets the query and opens it. Throws DbError.
    void open(Dataset& report, const BalanceFilters& filters) const;
    // The first line of the error box for a failed open: for a report over the gateway's row or time limit a
    // Persian hint to choose a store or goods; otherwise the box's default text (empty).
    static QString openErrorText(const DbError& error);

private:
    const Session& m_session;
};
