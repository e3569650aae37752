/*
 * Builds the SQL text for the goods and proforma search dialogs and for the voucher-lines view,
 * and opens datasets with it. GoodsSearchLogic selects sellable goods from _Mats and _Units, with
 * two balance columns from sh_getAdvMatBalance for the user's two stocks. ProformaSearchLogic
 * lists rows of sh_vwProformas, newest key first. Both filter by a typed code or number and by
 * words of a name. VoucherViewLogic binds the voucher key to :p1 and opens through OpenQuietly,
 * which reports any std::exception as false and leaves the dataset closed.
 */
#include "proformas/SearchLogic.h"

#include "core/Text.h"
#include "db/Objects.h"

namespace {

QString Num(qint64 n) { return QString::number(n); }

// "case when <balance> <= 0 then 'ندارد' else 'دارد' end": whether the stock holds the goods.
QString HasStock(const QString& balance) {
    // A balance of 0 or below gives the first literal, and anything above 0 gives the second, so
    // only the sign of the balance reaches the grid.
    return QStringLiteral("case when ") + balance +
           QStringLiteral(" <= 0 then cast(N'ندارد' as nvarchar(10)) else cast(N'دارد' as nvarchar(10)) end");
}

}  // namespace

QStringList GoodsSearchLogic::buildSql(const QString& code, const QString& title) const {
    const Constants& c = m_session.constants();
    const LoggedOnUser& u = m_session.user();
    // These two constants are the trailing arguments of both balance calls. For example, itrKey 7,
    // iptrKey 9 and userStock1 31 give "sh_getAdvMatBalance(mat_key, 31, 0, 7,9)".
    const QString cutOff = QStringLiteral(", ") + Num(c.itrKey) + u',' + Num(c.iptrKey);
    const QString shop = QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, ") + Num(u.userStock1) +
                         QStringLiteral(", 0") + cutOff + u')';
    const QString central = QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, ") + Num(u.userStock2) +
                            QStringLiteral(", 0") + cutOff + u')';

    // Either way the column keeps the alias matbalance1, so the grid binding does not change.
    // Without ShowShoppingBalance the user sees only the has/has-not text, never the quantity.
    const QString shopColumn = m_session.rights().allow(Right::ShowShoppingBalance)
                                   ? QStringLiteral(" ,") + shop + QStringLiteral(" as matbalance1,")
                                   : QStringLiteral(" ,") + HasStock(shop) + QStringLiteral(" as matbalance1,");
    // The central stock is always queried both as a number and as a caption; the grid's visibility
    // flags decide which of them the user sees.
    const QString centralColumns = u' ' + central + QStringLiteral(" as matbalance2, ") + HasStock(central) +
                                   QStringLiteral(" as matStockCaption ");

    QStringList sql;
    // shopColumn begins with " ," and ends with ",", which joins ut_name to the central columns
    // without an extra separator.
    sql << QStringLiteral("select top(%1) mat_key,mat_code,mat_unit,mat_name,ut_name").arg(RowLimit) + shopColumn +
               centralColumns + QStringLiteral(" from _Mats,_Units")
        << QStringLiteral("where mat_Unit=ut_Num") << QStringLiteral("and mat_IsSellable = 1")
        << QStringLiteral("and mat_cdc = 0");
    // An empty or blank code adds no clause; otherwise the code matches anywhere inside mat_code.
    const QString typedCode = LatinDigits(code.trimmed());
    if (!typedCode.isEmpty()) sql << QStringLiteral("and mat_code like ") + SqlText(u'%' + typedCode + u'%');
    // Every clause after the first where line starts with "and", so optional filters can be added
    // or skipped in any order.
    const QString words = BuildLikeCondition(QStringLiteral("mat_name"), title, QStringLiteral("And"));
    if (!words.isEmpty()) sql << words;
    sql << QStringLiteral("order by mat_name");
    return sql;
}

// This is hidden only for a user whose second stock is CentralStockKey and who lacks the
// CentralStock right.
bool GoodsSearchLogic::balance2Visible() const {
    return m_session.user().userStock2 != CentralStockKey || m_session.rights().allow(Right::CentralStock);
}

// Together with balance2Visible: with the right both columns show, and without it exactly one of
// them shows, the number or the caption.
bool GoodsSearchLogic::stockCaptionVisible() const {
    return m_session.user().userStock2 == CentralStockKey || m_session.rights().allow(Right::CentralStock);
}

QStringList ProformaSearchLogic::buildSql(const QString& number, const QString& title) {
    const QString num = LatinDigits(number.trimmed());
    // An empty list means "do not query"; for example "12a" fails IsNumberText and the caller
    // closes its dataset instead of opening it.
    if (!num.isEmpty() && !IsNumberText(num)) return {};
    QStringList sql;
    // "pr_key > 0" makes a where clause that always exists, so the optional filters can each start
    // with "and".
    sql << QStringLiteral("select top(100) *  from sh_sale.dbo.sh_vwProformas") << QStringLiteral("where pr_key > 0");
    // The number goes into the SQL unquoted, and this happens only after IsNumberText has accepted
    // it.
    if (!num.isEmpty()) sql << QStringLiteral("and pr_Num = ") + num;
    const QString words = BuildLikeCondition(QStringLiteral("ic_Name"), title, QStringLiteral("And"));
    if (!words.isEmpty()) sql << words;
    sql << QStringLiteral("order by pr_key desc");
    return sql;
}

// These titles match flagKeys by position: key "0" shows the first title, "1" the second and "2"
// the third.
QStringList ProformaSearchLogic::flagTitles() {
    return {QStringLiteral("ثبت های راوک"), QStringLiteral("فاقد درخواست"), QStringLiteral("نهایی شده")};
}

QVariantList ProformaSearchLogic::flagKeys() { return {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}; }

QStringList VoucherViewLogic::sql() {
    return {QStringLiteral("select * from sh_sale.dbo.sh_vwArts"), QStringLiteral("where art_key=:p1"),
            QStringLiteral("order by srow")};
}

bool VoucherViewLogic::open(Dataset& lines, qint64 artKey) {
    // Clearing first means no parameter from an earlier voucher stays bound next to p1.
    lines.clearParams();
    lines.setParam(QStringLiteral("p1"), artKey);
    return OpenQuietly(lines, sql());
}

// The dataset is closed before anything else, so it is closed on every false return, including an
// empty SQL list, which never reaches setSql.
bool OpenQuietly(Dataset& ds, const QStringList& sql) {
    try {
        ds.close();
        if (sql.isEmpty()) return false;
        ds.setSql(sql);
        ds.open();
        return true;
    } catch (const std::exception&) {
        try {
            // A second failure while closing is swallowed here, so the caller still gets false and
            // no exception.
            ds.close();
        } catch (const std::exception&) {
        }
        return false;
    }
}
