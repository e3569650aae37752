/*
 * Builds and opens the stock balance query for the report window. buildSql() starts from
 * sqlTemplate(), fills in the session's cut-off keys and appends one line for each active filter.
 * open() then swaps that query into the window's dataset. The other statics supply the store list
 * query, the combo captions and the question and error texts, so the window holds no report SQL of
 * its own.
 */
#include "inventory/BalanceMatLogic.h"

#include "core/Text.h"
#include "db/Dataset.h"
#include "db/DbError.h"

#include <cmath>

namespace {

// "(a,b)" from ticked store keys; empty when one of them is not a whole number.
QString WholeNumberList(const QVariantList& values) {
    QStringList parts;
    for (const QVariant& v : values) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Keys 3 and 7.0 give "(3,7)", while 2.5 or a non-number gives empty text. The 1e15 bound
        // keeps the cast to qint64 exact.
        if (!ok || d != std::floor(d) || std::fabs(d) > 1e15) return {};
        parts << QString::number(qint64(d));
    }
    // An empty input would give "()", but buildSql() calls this only when at least one store is
    // ticked.
    return u'(' + parts.join(u',') + u')';
}

}  // namespace

// Flag 1 feeds matbalance11, flag 0 feeds matbalance10 and flag 2 feeds matbalance12. The grid
// titles these columns total, firm and reserved.
QStringList BalanceMatLogic::sqlTemplate() {
    return {
        QStringLiteral("select  st_key,st_code,st_name,mat_key,mat_code,mat_unit,mat_name,ut_name,"),
        QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 1, @itrKey, @iptrKey) as matbalance11,"),
        QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 0, @itrKey, @iptrKey) as matbalance10, "),
        QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 2, @itrKey, @iptrKey) as matbalance12 "),
        QStringLiteral("from _mats,_Units,_Stocks"),
        QStringLiteral("where mat_Unit=ut_num"),
        QStringLiteral("and mat_IsSellable = 1"),
        QStringLiteral("and mat_IsService = 1"),
        QStringLiteral("and mat_cdc = 0"),
    };
}

QStringList BalanceMatLogic::showCaptions() {
    return {QStringLiteral("دارای موجودی قطعی"), QStringLiteral("دارای موجودی رزروی"),
            QStringLiteral("دارای موجودی کل")};
}

QStringList BalanceMatLogic::showLines() {
    return {QStringLiteral("and sh_sale.dbo.sh_getMatBalance(mat_key, st_key, 0) > 0"),
            QStringLiteral("and sh_sale.dbo.sh_getMatBalance(mat_key, st_key, 2) > 0"),
            QStringLiteral("and sh_sale.dbo.sh_getMatBalance(mat_key, st_key, 1) > 0")};
}

QString BalanceMatLogic::questionText() {
    return QStringLiteral(
        "با توجه به اینکه تعداد رکوردها زیاد می باشد و شما از طریق شبکه اینترنت به دیتابیس وصل می شوید، "
        "پیشنهاد می گردد حتما انبار مورد نظر را انتخاب کنید. در غیر اینصورت منتظر نتیجه گزارش باشید. ادامه می دهید؟");
}

QStringList BalanceMatLogic::buildSql(const BalanceFilters& filters) const {
    const Constants& c = m_session.constants();
    QStringList sql;
    // In every template line, both markers are replaced with the session constants written as
    // decimal digits.
    for (const QString& line : sqlTemplate())
        sql << ReplaceAll(QStringLiteral("@iptrKey"), QString::number(c.iptrKey),
                          ReplaceAll(QStringLiteral("@itrKey"), QString::number(c.itrKey), line));
    // A code of 12, for example, becomes mat_code like over the literal %12%, which matches that
    // text anywhere in the code.
    if (!filters.code.isEmpty()) sql << QStringLiteral("and mat_code like ") + SqlText(u'%' + filters.code + u'%');
    if (!filters.title.isEmpty())
        sql << BuildLikeCondition(QStringLiteral("mat_name"), filters.title, QStringLiteral("And"));
    if (!filters.stores.isEmpty()) {
        const QString list = WholeNumberList(filters.stores);
        // If any store key is not a whole number, the store filter becomes and 1=0. The report
        // then has no rows instead of every store.
        sql << (list.isEmpty() ? QStringLiteral("and 1=0") : QStringLiteral("and st_key in ") + list);
    }
    const QStringList lines = showLines();
    // Each ticked show flag adds a line joined with and. Ticking two flags keeps only goods where
    // both balances are positive; index i of show selects line i here.
    for (int i = 0; i < int(filters.show.size()); ++i)
        if (filters.show[i]) sql << lines.at(i);
    // Ordering goes last, so every filter line stays inside the where clause.
    sql << QStringLiteral("order by st_name,mat_code");
    return sql;
}

void BalanceMatLogic::open(Dataset& report, const BalanceFilters& filters) const {
    // The dataset is closed before its SQL is replaced and then reopened. A DbError from open()
    // passes on to the caller.
    report.close();
    report.setSql(buildSql(filters));
    report.open();
}

QString BalanceMatLogic::openErrorText(const DbError& error) {
    // Several class names for an oversized or slow result, and also DbError::Timeout, all lead to
    // the same Persian hint.
    const QString c = error.errorClass();
    if (c == QLatin1String("too_many_rows") || c == QLatin1String("timeout") ||
        c == QLatin1String("result_too_large") || c == QLatin1String(DbError::Timeout))
        return QStringLiteral("گزارش بیش از اندازه بزرگ است. لطفا انبار یا کالای مورد نظر را انتخاب کنید.");
    return {};
}
