/*
 * Builds the taxpayer-system export. It provides the fixed column list, the SQL read from a
 * resource template with the seller and a row condition substituted in, and a pre-check that
 * counts address-book matches per invoice. The seller comes from settings, with the template's own
 * values as defaults. The column list drives both the grid formats and the spreadsheet columns.
 */
#include "invoices/TaxpayerLogic.h"

#include "core/Settings.h"
#include "core/Text.h"
#include "db/Dataset.h"
#include "grid/DatasetModel.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// buildSql replaces single-quoted occurrences of these two texts in the template, and
// templateSeller and sellerFrom fall back to them.
const QString kTemplateName = QStringLiteral("خواب خوش تالو");
const QString kTemplateId = QStringLiteral("10860947513");

}  // namespace

// Requires a name that is not blank after trimming and is at most 150 characters counted
// untrimmed, plus a national id of exactly 11 ASCII digits; a 10-digit id fails.
bool TaxpayerSeller::isValid() const {
    static const QRegularExpression elevenDigits(QStringLiteral("^[0-9]{11}$"));
    return !name.trimmed().isEmpty() && name.size() <= 150 && elevenDigits.match(nationalId).hasMatch();
}

const QList<TaxpayerColumn>& TaxpayerLogic::columns() {
    using K = TaxpayerColumn::Kind;
    // Built once on first call; this order is the grid's and the export's column order, and kind
    // sets each column's format in both.
    static const QList<TaxpayerColumn> list = {
        {QStringLiteral("SELLER_NAME"), QStringLiteral("نام فروشنده"), K::Text},
        {QStringLiteral("SELLER_ECNO"), QStringLiteral("شماره اقتصادی فروشنده"), K::Text},
        {QStringLiteral("SELLER_NATIONALID"), QStringLiteral("کد ملی فروشنده"), K::Text},
        {QStringLiteral("cust_name"), QStringLiteral("نام خریدار"), K::Text},
        {QStringLiteral("cust_type"), QStringLiteral("نوع شخص"), K::Number},
        {QStringLiteral("cust_econo"), QStringLiteral("شماره اقتصادی خریدار"), K::Text},
        {QStringLiteral("CUST_NATIONALID"), QStringLiteral("کد ملی خریدار"), K::Text},
        {QStringLiteral("cust_postcode"), QStringLiteral("کد پستی خریدار"), K::Text},
        {QStringLiteral("sart_Num"), QStringLiteral("شماره فاکتور"), K::Number},
        {QStringLiteral("amount"), QStringLiteral("مبلغ کل"), K::Amount},
        {QStringLiteral("Discount"), QStringLiteral("مجموع تخفیفات"), K::Amount},
        {QStringLiteral("amount_discount"), QStringLiteral(" مجموع مبلغ پس از کسر تخفیف"), K::Amount},
        {QStringLiteral("tax_amount"), QStringLiteral("جمع مالیات و عوارض"), K::Amount},
        {QStringLiteral("total_amount"), QStringLiteral("جمع کل صورتحساب"), K::Amount},
        {QStringLiteral("sdate"), QStringLiteral("تاریخ صورتحساب"), K::Text},
        {QStringLiteral("uniqe_no1"), QStringLiteral("شماره منحصربفرد مالیاتی صورتحساب مرجع"), K::Number},
        {QStringLiteral("items_code"), QStringLiteral("کد کالا"), K::Text},
        {QStringLiteral("items_descript"), QStringLiteral("شرح کالا یا خدمات"), K::Text},
        {QStringLiteral("items_counts"), QStringLiteral("تعداد"), K::Number},
        {QStringLiteral("unit_name"), QStringLiteral("واحد"), K::Number},
        {QStringLiteral("fee"), QStringLiteral("مبلغ واحد"), K::Amount},
        {QStringLiteral("items_discount"), QStringLiteral("مبلغ تخفیف"), K::Amount},
        {QStringLiteral("fee_discount"), QStringLiteral("مبلغ پس از کسر تخفیف"), K::Amount},
        {QStringLiteral("items_tax"), QStringLiteral("جمع مالیات و عوارض"), K::Amount},
        {QStringLiteral("total_fee1"), QStringLiteral("جمع مبلغ کل و جمع مالیات و عوارض"), K::Amount},
        {QStringLiteral("sales"), QStringLiteral("الگوی صورتحساب "), K::Number},
        {QStringLiteral("uniq_no2"), QStringLiteral("شناسه یکتای ثبت قرارداد فروشنده"), K::Number},
        {QStringLiteral("pay_type"), QStringLiteral("روش تسویه"), K::Number},
        {QStringLiteral("total_fee2"), QStringLiteral("مبلغ پرداخت نقدی"), K::Amount},
        {QStringLiteral("taxfee"), QStringLiteral("نرخ مالیات بر ارزش افزوده"), K::Number},
    };
    return list;
}

QStringList TaxpayerLogic::templateLines() {
    // Registers the invoices resource so the :/invoices path can be opened.
    Q_INIT_RESOURCE(invoices);
    QFile f(QStringLiteral(":/invoices/taxpayer.sql"));
    // A resource that can't be opened gives an empty list, so buildSql returns no lines.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    // Dropping every \r and one trailing newline means "a\r\nb\r\n" becomes ["a", "b"], with no
    // empty last line.
    text.remove(u'\r');
    if (text.endsWith(u'\n')) text.chop(1);
    return text.split(u'\n');
}

TaxpayerSeller TaxpayerLogic::templateSeller() { return {kTemplateName, kTemplateId}; }

TaxpayerSeller TaxpayerLogic::sellerFrom(const Settings& settings) {
    return {settings.readString(QStringLiteral("taxpayer"), QStringLiteral("SellerName"), kTemplateName),
            settings.readString(QStringLiteral("taxpayer"), QStringLiteral("SellerNationalId"), kTemplateId)};
}

// Each line is rewritten on its own, so text split across two lines is not replaced. The quotes
// are part of the searched text, so only quoted occurrences change and the seller values go in
// through SqlText; [CONDITION] is inserted as given.
QStringList TaxpayerLogic::buildSql(const QString& condition, const TaxpayerSeller& seller) {
    QStringList lines = templateLines();
    for (QString& line : lines) {
        line = ReplaceAll(QStringLiteral("'") + kTemplateName + u'\'', SqlText(seller.name), line);
        line = ReplaceAll(QStringLiteral("'") + kTemplateId + u'\'', SqlText(seller.nationalId), line);
        line = ReplaceAll(QStringLiteral("[CONDITION]"), condition, line);
    }
    return lines;
}

// The condition follows "where s.sart_Key>0", so it must begin with "and", as taxpayerCondition's
// output does. For invoices with counts 3, 0 and 2, rows becomes 5 and missing holds the second
// invoice's sart_Num.
TaxpayerLogic::Check TaxpayerLogic::check(Connection& connection, const QString& condition) {
    const QString sql = QStringLiteral(
                            "select s.sart_Num, (select count(*) from _VavIR_4rarur.dbo._AddressBook ab, "
                            "sh_Sale.dbo.sh_vwSaleTranses st where s.det_addressbookkey=ab.ab_Key and "
                            "s.sart_ArtKey=st.str_ArtKey) cnt\r\n"
                            "from sh_Sale.dbo.sh_vwSaleArts s\r\nwhere s.sart_Key>0\r\n") +
                        condition + QStringLiteral("\r\norder by s.sart_key");
    const ExecResult r = connection.execute(sql);
    Check c;
    if (const ResultSet* rs = r.lastRows())
        for (const QVariantList& row : rs->rows) {
            const int n = row.value(1).toInt();
            c.rows += n;
            if (n == 0) c.missing << row.value(0).toString();
        }
    return c;
}

// Each fixed column is matched to a model column with the same field, ignoring case. If several
// match the last one wins, and if none match e.column keeps its default. Amounts get #,##0,
// numbers are numeric without a format, and text is 18 wide while the others are 14.
QList<report::ExportColumn> TaxpayerLogic::exportColumns(const DatasetModel& model) {
    QList<report::ExportColumn> out;
    for (const TaxpayerColumn& tc : columns()) {
        report::ExportColumn e;
        e.field = tc.field;
        e.title = tc.caption;
        for (int c = 0; c < model.columns().size(); ++c)
            if (model.column(c).field.compare(tc.field, Qt::CaseInsensitive) == 0) e.column = c;
        e.numeric = tc.kind != TaxpayerColumn::Kind::Text;
        if (tc.kind == TaxpayerColumn::Kind::Amount) e.numberFormat = QStringLiteral("#,##0");
        e.width = tc.kind == TaxpayerColumn::Kind::Text ? 18 : 14;
        out << e;
    }
    return out;
}
