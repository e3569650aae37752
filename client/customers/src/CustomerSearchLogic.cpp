/*
 * Reads the chosen customer from the search grid and builds the search SQL for the proforma's
 * customer picker.
 */
#include "customers/CustomerSearchLogic.h"

#include "core/Text.h"
#include "db/Objects.h"

// Returns nullopt when the list is closed or has no current row. Unlike CustomerKeys::current, it
// reads every column without checking that the column exists.
std::optional<ChosenCustomer> ChosenCustomer::current(const Dataset& list) {
    if (!list.isOpen() || list.recNo() < 0) return std::nullopt;
    ChosenCustomer c;
    c.key = list.field(QStringLiteral("ic_key")).asInt();
    c.custGroupKey = list.field(QStringLiteral("ic_SalesCalcGroupKey")).asInt();
    c.title = list.field(QStringLiteral("ic_name")).asString();
    c.mobile = list.field(QStringLiteral("mobile")).asString();
    c.detCode = list.field(QStringLiteral("det_Code")).asString();
    c.address = list.field(QStringLiteral("address")).asString();
    return c;
}

// Returns at most kMaxRows rows, limited to the user's center parent and department and ordered by
// name. Code and mobile are matched anywhere after conversion to Latin digits, so a code of 12
// matches any det_code that contains 12. The title goes through BuildLikeCondition.
QStringList CustomerSearchLogic::buildSql(const CustomerSearchFilters& f) const {
    const LoggedOnUser& u = m_session.user();
    QStringList sql;
    sql << QStringLiteral("SELECT top(") + QString::number(kMaxRows) + QStringLiteral(") * from ") +
               QLatin1String(obj::VwCustomer);
    sql << QStringLiteral("where ic_key>0");
    // The own shop's customers only, also for a head-office user.
    sql << QStringLiteral("and ic_ParentKey = ") + QString::number(u.userCenterParentKey);
    sql << QStringLiteral("and dpt_num=") + QString::number(u.userDept);
    const QString code = LatinDigits(f.code);
    if (!code.isEmpty()) sql << QStringLiteral("and det_code like ") + SqlText(u'%' + code + u'%');
    const QString mobile = LatinDigits(f.mobile);
    if (!mobile.isEmpty()) sql << QStringLiteral("and mobile like ") + SqlText(u'%' + mobile + u'%');
    if (!f.title.isEmpty()) {
        const QString like = BuildLikeCondition(QStringLiteral("ic_Name"), f.title, QStringLiteral("And"));
        if (!like.isEmpty()) sql << like;
    }
    sql << QStringLiteral("order by ic_name");
    return sql;
}
