#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <array>

// The customer list's filters, as the window's controls hold them.
struct CustomerListFilters {
    int rowLimit = 100;  // 0 = every customer
    QString mobile;      // eMobile: part of the mobile number
    QString title;       // eTitle: words of the customer name
};

// The commands of the list's menu, in menu order.
enum class CustomerCommand { New, Edit, Show, Refresh, Purchases, Excel, Exit };
inline constexpr int kCustomerCommandCount = 7;

struct CustomerCommandInfo {
    CustomerCommand id;
    const char* name;  // object name of the menu item
    const char* caption;
    bool separatorBefore;  // a separator line above the item
};
const std::array<CustomerCommandInfo, kCustomerCommandCount>& CustomerCommands();

// The three keys of a customer and its code, as a list row (the customer view) holds them; all 0 / "" when
// there is no current row.
struct CustomerKeys {
    qint64 abKey = 0;   // det_AddressBookKey
    qint64 detKey = 0;  // ic_detkey
    qint64 icKey = 0;   // ic_key
    QString icCode;     // ic_Code

    bool isValid() const { return icKey > 0; }
    static CustomerKeys current(const Dataset& list);
};

// What the customer list decides without a screen: its query, the command rules and the working hours.
class CustomerListLogic {
public:
    explicit CustomerListLogic(const Session& session) : m_session(session) {}

    static QString defaultOrder() { return QStringLiteral("order by ic_name"); }
    static QString caption() { return QStringLiteral("ليست مشتريان"); }
    static QString waitText();
    // The select-list text of a row limit: "v.*" or "top(n) v.*".
    static QString columnsFor(int rowLimit);

    // The list query, line by line. A head-office user sees every shop; a shop user only the customers of
    // the own sales centre and shop. Typed texts go in as literals.
    QStringList buildSql(const CustomerListFilters& filters, const QString& orderStr) const;

    // Edit, Show and the purchases need a current row; the rest is always available.
    static bool isEnabled(CustomerCommand command, const CustomerKeys& row);

    // Empty when a new customer may be entered now, otherwise the refusal to show.
    QString workHoursRefusal(const QTime& now) const;

    // Parents of a customer this user creates.
    qint64 detParentKey() const { return m_session.user().userDetParentKey; }
    qint64 centerParentKey() const { return m_session.user().userCenterParentKey; }

private:
    const Session& m_session;
};

// The invoice-centre name of the customer whose address-book entry is `abKey`; "" when none or on failure.
QString CustomerNameOf(Connection& connection, qint64 abKey);

// The customer of a proforma, from the proforma view ("select det_AddressBookKey, ic_DetKey, ic_Key ... where
// pr_key = :p1"); an invalid CustomerKeys when there is no such proforma or on failure.
CustomerKeys CustomerKeysOfProforma(Connection& connection, qint64 prKey);
