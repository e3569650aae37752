#pragma once

#include "db/Connection.h"
#include "report/XlsxExport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DatasetModel;
class Settings;

// One column of the taxpayer-system sheet, in sheet order. Two columns share the caption
// "جمع مالیات و عوارض", so columns are always found by field.
struct TaxpayerColumn {
    enum class Kind { Text, Number, Amount };
    QString field;
    QString caption;
    Kind kind;
};

// The seller the rows name: its name (at most 150 characters) and its 11-digit national identifier, used as
// economic number too.
struct TaxpayerSeller {
    QString name;
    QString nationalId;
    bool isValid() const;
};

// The rows for the national taxpayer system: one per invoice line, from one query template.
class TaxpayerLogic {
public:
    static const QList<TaxpayerColumn>& columns();
    // The template as stored, with its "[CONDITION]" marker.
    static QStringList templateLines();
    // The seller of the template itself.
    static TaxpayerSeller templateSeller();
    // The seller a deployment set in the settings (section "taxpayer", SellerName / SellerNationalId), the
    // template's own where a value is not set. Check isValid() before use.
    static TaxpayerSeller sellerFrom(const Settings& settings);
    static QString invalidSellerText() { return QStringLiteral("مشخصات فروشنده در تنظیمات سامانه معتبر نیست."); }

    // The query: the template with the seller (as literals) and the condition filled in.
    static QStringList buildSql(const QString& condition, const TaxpayerSeller& seller);

    // What the rows of a condition will hold, asked in one request before they are shown.
    struct Check {
        int rows = 0;         // rows the query would give without its cap
        QStringList missing;  // numbers of invoices that give no row (no address-book row or no lines)
        bool tooMany() const { return rows > kMaxRows; }
    };
    static constexpr int kMaxRows = 1000;
    // Throws DbError.
    static Check check(Connection& connection, const QString& condition);
    static QString tooManyText() {
        return QStringLiteral("تعداد ردیف ها بیش از ۱۰۰۰ است؛ فاکتورهای کمتری علامت بزنید.");
    }
    static QString missingText(const QStringList& numbers) {
        return QStringLiteral("این فاکتورها در فایل نیامده اند: ") + numbers.join(QStringLiteral("، "));
    }

    // The sheet's columns over the window's grid model, found by field: numbers as numeric cells (amounts
    // "#,##0"), ids, codes and dates as text.
    static QList<report::ExportColumn> exportColumns(const DatasetModel& model);
};
