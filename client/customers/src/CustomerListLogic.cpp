/*
 * Holds the logic behind the customer list window. It covers the command table, reading the
 * current row's keys, the list SQL with the user's shop restriction and search filters, which
 * commands need a row, and the working-hours check. Two free helpers look up a customer's name by
 * address-book key and find the customer keys of a proforma.
 */
#include "customers/CustomerListLogic.h"

#include "appsvc/DataModule.h"
#include "core/Text.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"

#include <QRegularExpression>

namespace {

// Gives 0 for an absent column. Unlike the entry logic's helper, it keeps the value 64-bit.
qint64 IntOf(const Dataset& ds, const char* field) {
    const QString name = QLatin1String(field);
    return ds.hasField(name) ? ds.field(name).asInt() : 0;
}

}  // namespace

const std::array<CustomerCommandInfo, kCustomerCommandCount>& CustomerCommands() {
    static const std::array<CustomerCommandInfo, kCustomerCommandCount> commands = {{
        {CustomerCommand::New, "NewBtn", "جدید", false},
        {CustomerCommand::Edit, "EditBtn", "ویرایش", false},
        {CustomerCommand::Show, "DtlShowBtn", "نمایش جزئیات", false},
        {CustomerCommand::Refresh, "RefreshBtn", "تازه کردن", false},
        {CustomerCommand::Purchases, "customerInvoiceListBtn", "لیست خریدهای مشتری", true},
        {CustomerCommand::Excel, "ExcelBtn", "انتقال به اکسل", false},
        {CustomerCommand::Exit, "ExitBtn", "بستن", true},
    }};
    return commands;
}

// All keys keep their defaults when the list is closed or has no current row. ic_Code is read only
// when the view has that column.
CustomerKeys CustomerKeys::current(const Dataset& list) {
    CustomerKeys k;
    if (!list.isOpen() || list.recNo() < 0) return k;
    k.abKey = IntOf(list, "det_AddressBookKey");
    k.detKey = IntOf(list, "ic_detkey");
    k.icKey = IntOf(list, "ic_key");
    if (list.hasField(QStringLiteral("ic_Code"))) k.icCode = list.field(QStringLiteral("ic_Code")).asString();
    return k;
}

QString CustomerListLogic::waitText() { return QStringLiteral("در حال بارگذاري اطلاعات مشتريان مي باشد."); }

// A rowLimit of 200 gives "top(200) v.*"; 0 or a negative limit selects all columns with no limit.
QString CustomerListLogic::columnsFor(int rowLimit) {
    return rowLimit > 0 ? QStringLiteral("top(") + QString::number(rowLimit) + QStringLiteral(") v.*")
                        : QStringLiteral("v.*");
}

// Each row also carries the count of proformas whose customer is that center. Users without the
// unrestricted flag see only their own center parent and department; an unrestricted user sees
// every customer. The mobile filter matches anywhere in the number after conversion to Latin
// digits. The title filter is left to BuildLikeCondition and skipped when that returns nothing,
// and orderStr comes last.
QStringList CustomerListLogic::buildSql(const CustomerListFilters& f, const QString& orderStr) const {
    QStringList sql;
    sql << QStringLiteral("select ") + columnsFor(f.rowLimit) +
               QStringLiteral(
                   ",(SELECT count(*) FROM _VavIR_4rarur.dbo._Proformas where pr_CustKey=ic_Key) counts from ") +
               QLatin1String(obj::VwCustomer) + QStringLiteral(" v");
    sql << QStringLiteral("where ic_key>0");
    const LoggedOnUser& u = m_session.user();
    if (!u.unrestrictedUser) {
        sql << QStringLiteral("and ic_ParentKey = ") + QString::number(u.userCenterParentKey);
        sql << QStringLiteral("and dpt_num=") + QString::number(u.userDept);
    }
    const QString mobile = LatinDigits(f.mobile);
    if (!mobile.isEmpty()) sql << QStringLiteral("and mobile like ") + SqlText(u'%' + mobile + u'%');
    if (!f.title.isEmpty()) {
        const QString like = BuildLikeCondition(QStringLiteral("ic_Name"), f.title, QStringLiteral("And"));
        if (!like.isEmpty()) sql << like;
    }
    sql << orderStr;
    return sql;
}

// Commands that act on the current row are enabled only when its keys are valid. Every other
// command is always enabled.
bool CustomerListLogic::isEnabled(CustomerCommand command, const CustomerKeys& row) {
    switch (command) {
    case CustomerCommand::Edit:
    case CustomerCommand::Show:
    case CustomerCommand::Purchases:
        return row.isValid();
    default:
        return true;
    }
}

// Returns an empty string inside the user's working hours; otherwise it returns a message naming
// the start and end times.
QString CustomerListLogic::workHoursRefusal(const QTime& now) const {
    const LoggedOnUser& u = m_session.user();
    if (DataModule::CheckWorkTimes(u.workStartTime, u.workEndTime, now)) return {};
    return QStringLiteral("ساعت کار فروشگاه از ") + u.workStartTime + QStringLiteral(" تا ") + u.workEndTime +
           QStringLiteral(" است.");
}

// Gives an empty string whenever the looked-up value is not a string.
QString CustomerNameOf(Connection& connection, qint64 abKey) {
    const QVariant v = GetFieldValue(QLatin1String(obj::VwCustomer), QStringLiteral("ic_name"), connection,
                                     QStringLiteral("where det_AddressBookKey=") + QString::number(abKey));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// Returns empty keys when the proforma has no row or the query throws, so callers check isValid
// before using them.
CustomerKeys CustomerKeysOfProforma(Connection& connection, qint64 prKey) {
    CustomerKeys k;
    try {
        Dataset q(&connection);
        q.setSql({QStringLiteral("select det_AddressBookKey, ic_DetKey, ic_Key, ic_Code from ") +
                      QLatin1String(obj::VwProformas),
                  QStringLiteral("where pr_key = :p1")});
        q.setParam(QStringLiteral("p1"), prKey);
        q.open();
        if (q.isEmpty()) return k;
        k.abKey = q.field(QStringLiteral("det_AddressBookKey")).asInt();
        k.detKey = q.field(QStringLiteral("ic_DetKey")).asInt();
        k.icKey = q.field(QStringLiteral("ic_Key")).asInt();
        k.icCode = q.field(QStringLiteral("ic_Code")).asString();
    } catch (const std::exception&) {
        return {};
    }
    return k;
}
