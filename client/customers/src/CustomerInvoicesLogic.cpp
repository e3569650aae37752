/*
 * Builds the SQL for one customer's proformas. It selects the proforma view's columns plus a
 * computed print count, paid amount, transaction count and remaining fee. Rows are filtered to the
 * customer's inventory-center code and, optionally, to typed proforma numbers.
 */
#include "customers/CustomerInvoicesLogic.h"

#include "core/Text.h"
#include "db/Objects.h"

#include <QRegularExpression>

QStringList CustomerInvoicesLogic::buildSql(const QString& customerCode, const CustomerInvoiceFilters& f,
                                            const QString& orderStr) {
    const QString v = QLatin1String(obj::VwCustomerProformas);
    const QString s1 = QStringLiteral(
        "isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, ");
    // Payments with payflags 0 add and those with payflags 1 subtract, so 100 paid and 30 with
    // flag 1 give 70. Other flags are left out, and a proforma with no payments gives 0.
    const QString s2 = QStringLiteral(
        "isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from "
        "sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, ");
    const QString s3 = QStringLiteral(
        "(select count(*) from _VavIR_4rarur.dbo._ProformaTranses where prtr_ProformaKey = pr_key) "
        "counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee ");
    // A rowLimit of 50 gives " TOP(50) "; 0 or less selects every row.
    const QString limit = f.rowLimit > 0 ? QStringLiteral(" TOP(") + QString::number(f.rowLimit) + QStringLiteral(") ")
                                         : QStringLiteral(" ");

    QStringList sql;
    sql << QStringLiteral("select ") + limit + v + QStringLiteral(".*,") + s1 + s2 + s3 + QStringLiteral("from ") + v;
    sql << QStringLiteral("where pr_Key>0");
    sql << QStringLiteral("and ic_code = ") + SqlText(customerCode);
    // Blanks between the numbers are harmless; anything else but digits and commas empties the list.
    QString numbers = LatinDigits(f.numbers);
    // For example, " 12, 15" becomes "12,15", which adds "and pr_Num in (12,15)" when IsNumberList
    // accepts it.
    numbers.remove(QRegularExpression(QStringLiteral("\\s")));
    if (!numbers.isEmpty())
        sql << (IsNumberList(numbers) ? QStringLiteral("and pr_Num in (") + numbers + u')' : QStringLiteral("and 1=0"));
    sql << orderStr;
    return sql;
}
