#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"

#include <QString>
#include <QStringList>

struct CustomerSearchFilters {
    QString code;    // eCode: part of the detail-account code
    QString title;   // eTitle: words of the name
    QString mobile;  // eMobile: part of the mobile number
};

// The chosen row of the search, as the proforma entry reads it.
struct ChosenCustomer {
    qint64 key = 0;           // ic_key
    qint64 custGroupKey = 0;  // ic_SalesCalcGroupKey, 0 for NULL
    QString title;            // ic_name
    QString mobile;
    QString detCode;
    QString address;

    // The current row of the search dataset; nullopt when there is none.
    static std::optional<ChosenCustomer> current(const Dataset& list);
};

// The customer search's query: at most 50 customers of the user's own sales centre and shop, for every user.
class CustomerSearchLogic {
public:
    explicit CustomerSearchLogic(const Session& session) : m_session(session) {}

    static constexpr int kMaxRows = 50;

    QStringList buildSql(const CustomerSearchFilters& filters) const;

private:
    const Session& m_session;
};
