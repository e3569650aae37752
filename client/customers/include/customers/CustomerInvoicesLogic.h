#pragma once

#include <QString>
#include <QStringList>

struct CustomerInvoiceFilters {
    int rowLimit = 100;  // 0 = every proforma
    QString numbers;     // eNum: proforma numbers, comma-separated
};

// The purchases of one customer: its proformas with amounts, payments and remainders.
class CustomerInvoicesLogic {
public:
    static QString caption() { return QStringLiteral("لیست خریدهای مشتری"); }
    static QString defaultOrder() { return QStringLiteral("order by pr_Series desc, pr_Num desc"); }

    // The query, line by line, for the customer with invoice-centre code `customerCode`. Numbers must be
    // digits and commas (blanks are dropped); anything else gives an empty list ("and 1=0").
    static QStringList buildSql(const QString& customerCode, const CustomerInvoiceFilters& filters,
                                const QString& orderStr);
};
