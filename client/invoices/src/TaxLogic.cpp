/*
 * Computes VAT for sales invoices in the database and records the steps around it. For one
 * invoice, calculate reads the line keys, and buildCalculation queues a series of statements in a
 * UnitOfWork, which tryCommit then runs. The statements are a state check, an optional snapshot of
 * the lines into sh_Sales, a reset of the tariff rule columns, a line-count check, one
 * sh_CalculateTax call per line, a status update and a conditional _Transes insert. calculateAll
 * repeats this for many invoices after a single prepare query, which tells per invoice whether a
 * snapshot is already saved and which lines it has. accept, fetchTrackingNumbers and
 * setTrackingNumber each run single statements on the same connection, m_conn.
 */
#include "invoices/TaxLogic.h"

#include "db/DbError.h"
#include "db/QueryRoutines.h"

#include <QStringList>

namespace {

// The snapshot of an invoice's lines before VAT is computed (the sh_Sales batch).
const QString kSnapshot = QStringLiteral(
    "delete FROM sh_Sale.dbo.sh_Sales\r\n"
    "where sale_artkey=:p1;\r\n"
    "\r\n"
    "insert into sh_Sale.dbo.sh_Sales (sale_artkey,sale_trkey,sale_order,sale_matkey,sale_counts,sale_fee,sale_rowfee,"
    "sale_discount,sale_taxfee)\r\n"
    "SELECT  \r\n"
    "\tsart_artkey sale_artkey,str_key sale_trkey,srow sale_order,itr_matkey sale_matkey,\r\n"
    "\tiptr_amount sale_counts,str_unitprice sale_fee, str_price sale_rowfee, str_directdiscount sale_discount,"
    "str_directtax sale_taxfee\r\n"
    "FROM sh_Sale.dbo.sh_vwAllSales\r\n"
    "where sart_artkey=:p2;");

// Builds the update that zeroes str_PriceOrg and nulls str_TariffLineKey and
// str_TariffChangeRuleKey1 through str_TariffChangeRuleKey10 for every line of invoice :k; the
// loop appends ",str_TariffChangeRuleKey1=null" up to ",str_TariffChangeRuleKey10=null" before the
// where clause.
QString RuleReset() {
    QString sql = QStringLiteral("update _SalesTranses set str_PriceOrg=0,str_TariffLineKey = null");
    for (int i = 1; i <= 10; ++i) sql += QStringLiteral(",str_TariffChangeRuleKey%1=null").arg(i);
    return sql + QStringLiteral(" where str_artkey = :k");
}

}  // namespace

// An invalid QVariant converts to 0, so an empty lookup gives false unless artKey itself is 0; any
// stored snapshot row for the invoice gives true.
bool TaxLogic::snapshotSaved(qint64 artKey) {
    const QVariant v =
        GetFieldValueChecked(QStringLiteral("sh_Sale.dbo.sh_Sales"), QStringLiteral("sale_artkey"), m_conn,
                             QStringLiteral("where sale_artkey=:k"), {{QStringLiteral("k"), artKey}});
    return v.toLongLong() == artKey;
}

// The str_Order then str_key order set here decides the order of the sh_CalculateTax calls, and
// the list's size is the count checked before they run; no row set gives an empty list.
QList<qint64> TaxLogic::lineKeys(qint64 artKey) {
    const ExecResult r = m_conn.execute(
        QStringLiteral("select str_key from _SalesTranses where str_ArtKey=:p1 order by str_Order, str_key"),
        {{QStringLiteral("p1"), artKey}});
    QList<qint64> keys;
    if (const ResultSet* rs = r.lastRows())
        for (const QVariantList& row : rs->rows) keys << row.value(0).toLongLong();
    return keys;
}

void TaxLogic::buildCalculation(UnitOfWork& unit, qint64 artKey, bool override, bool snapshot,
                                const QList<qint64>& lines) const {
    const Params key{{QStringLiteral("k"), artKey}};
    // Without override the invoice must still be untouched: its view row must have tax_amount,
    // flags and art_state all 0, otherwise the batch raises a severity-16 error.
    if (!override)
        unit.add(QStringLiteral("if not exists (select 1 from sh_Sale.dbo.sh_vwSaleArts where sart_ArtKey=:k and "
                                "tax_amount=0 and flags=0 and art_state=0) "
                                "raiserror('مالیات این فاکتور قبلا محاسبه شده یا فاکتور یادداشت نیست.',16,1)"),
                 key);
    // The snapshot deletes and then re-inserts this invoice's sh_Sales rows, so running it again
    // replaces them rather than duplicating them; it is queued before the rule reset and the tax
    // calls.
    if (snapshot) unit.add(kSnapshot, {{QStringLiteral("p1"), artKey}, {QStringLiteral("p2"), artKey}});
    unit.add(RuleReset(), key);
    // Guards against lines added or deleted since lines was read: for example, 3 keys read while a
    // fourth line was added gives count 4 <> 3, and the error is raised before any sh_CalculateTax
    // runs.
    unit.add(QStringLiteral("if (select count(*) from _SalesTranses where str_ArtKey=:k) <> :n "
                            "raiserror('ردیف های فاکتور در این فاصله تغییر کرده است.',16,1)"),
             {{QStringLiteral("k"), artKey}, {QStringLiteral("n"), qint64(lines.size())}});
    // One procedure call per line key, in the order of lines.
    for (qint64 line : lines)
        unit.add(QStringLiteral("EXEC sh_sale.dbo.sh_CalculateTax :s"), {{QStringLiteral("s"), line}});
    unit.add(QStringLiteral("update _SalesArts set sart_OCEcoCode=1 where sart_artkey=:k"), key);
    // Adds a _Transes row for account 408 with sales kind 4 only if none exists, so a repeated
    // calculation adds no second row; tr_Order is the invoice's highest order plus 1024, or 1024
    // when it has no rows, since max over no rows is null.
    unit.add(QStringLiteral(
                 "if not exists (select 1 from _Transes where tr_ArtKey=:k and tr_AccKey=408 and tr_SalesKind=4) "
                 "insert into _Transes(tr_ArtKey,tr_Order,tr_AccKey,tr_Deb,tr_Cre,tr_CheckMarks,tr_TotalState,"
                 "tr_OwnerSW,tr_CFCDocRel,tr_SalesKind,tr_OrgArtKey) "
                 "select :k, isnull(max(tr_Order),0)+1024, 408, 0,0,0,0,3,0,4, :k from _Transes where tr_ArtKey=:k"),
             key);
}

// A DbError from reading the lines or from the calculation gives false.
bool TaxLogic::calculate(qint64 artKey, bool override, bool snapshot) {
    try {
        return calculate(artKey, override, snapshot, lineKeys(artKey));
    } catch (const DbError&) {
        return false;
    }
}

// Uses the caller's line keys rather than re-reading them, so the count check compares against
// this list; the result is whatever tryCommit reports.
bool TaxLogic::calculate(qint64 artKey, bool override, bool snapshot, const QList<qint64>& lines) {
    UnitOfWork unit(m_conn);
    buildCalculation(unit, artKey, override, snapshot, lines);
    return unit.tryCommit();
}

// Every requested key gets an entry before the query runs, so an invoice the query returns nothing
// for reads as not saved with no lines.
QHash<qint64, TaxLogic::Prepared> TaxLogic::prepare(const QList<qint64>& artKeys) {
    QHash<qint64, Prepared> out;
    if (artKeys.isEmpty()) return out;
    QStringList keys;
    for (qint64 k : artKeys) {
        keys << QString::number(k);  // whole numbers read from the list's data
        out.insert(k, Prepared());
    }
    // For keys 6001 and 6004 this gives "(6001,6004)"; the text holds only QString::number output
    // of qint64 values.
    const QString in = u'(' + keys.join(u',') + u')';
    const ExecResult r = m_conn.execute(
        QStringLiteral("select distinct sale_artkey k, 0 line, 0 ord from sh_Sale.dbo.sh_Sales where sale_artkey in ") +
        in +
        QStringLiteral(
            "\r\nunion all\r\nselect str_ArtKey k, str_key line, str_Order ord from _SalesTranses where str_ArtKey in ") +
        in + QStringLiteral("\r\norder by 1, 3, 2"));
    if (const ResultSet* rs = r.lastRows())
        for (const QVariantList& row : rs->rows) {
            Prepared& p = out[row.value(0).toLongLong()];
            const qint64 line = row.value(1).toLongLong();
            if (line == 0)
                p.saved = true;
            else
                p.lines << line;
        }
    return out;
}

TaxLogic::RunResult TaxLogic::calculateAll(const QList<Item>& items, bool override,
                                           const std::function<bool()>& askResave,
                                           const std::function<void()>& between) {
    // count covers every item while committed counts only successful commits, so items that are
    // neither allowed nor overridden count as failures.
    RunResult result;
    result.count = int(items.size());
    QList<qint64> keys;
    for (const Item& item : items) keys << item.artKey;
    QHash<qint64, Prepared> prepared;
    try {
        prepared = prepare(keys);
    } catch (const DbError&) {
        return result;  // unknown whether lines were saved: every invoice fails, nothing is written
    }
    for (const Item& item : items) {
        const Prepared p = prepared.value(item.artKey);
        // The question stands for every saved invoice, allowed or not; "No" keeps the saved lines.
        const bool snapshot = !p.saved || (askResave && askResave());
        // p.lines comes from prepare, so the count check compares against the lines seen when the
        // run started.
        if ((override || item.allowed) && calculate(item.artKey, override, snapshot, p.lines)) ++result.committed;
        if (between) between();
    }
    return result;
}

// With count 5 and committed 3 the text gets " (2 از 5 فاکتور)" appended, the failures out of the
// total; a run of one invoice or none gets the bare failure text.
QString TaxLogic::runMessage(const RunResult& r) {
    if (r.succeeded()) return successText();
    if (r.count <= 1) return failureText();
    return failureText() + QStringLiteral(" (%1 از %2 فاکتور)").arg(r.count - r.committed).arg(r.count);
}

// Moves sart_OCEcoCode from 0 to 2 only when the view shows art_state 1 and a positive tax_amount;
// returns the affected row count (0 when nothing matched) or -1 on a DbError.
int TaxLogic::accept(qint64 artKey) {
    try {
        const ExecResult r = m_conn.execute(
            QStringLiteral("update _SalesArts set sart_OCEcoCode=2 where sart_artkey=:k and sart_OCEcoCode=0 and "
                           "exists (select 1 from sh_Sale.dbo.sh_vwSaleArts v where v.sart_ArtKey=:k and "
                           "v.art_state=1 and v.tax_amount>0)"),
            {{QStringLiteral("k"), artKey}});
        return int(r.rowsAffected);
    } catch (const DbError&) {
        return -1;
    }
}

// Returns what ExecSql reports for running sh_updatemoadian.
bool TaxLogic::fetchTrackingNumbers() { return ExecSql(QStringLiteral("EXEC sh_sale.dbo.sh_updatemoadian"), m_conn); }

// Length is checked after trimming, so text of only spaces is Empty. The batch updates the row for
// this number and date and inserts one only when @@ROWCOUNT shows the update touched nothing, so a
// second call overwrites instead of adding a row.
TaxLogic::TrackingResult TaxLogic::setTrackingNumber(const QString& invoiceNumber, const QString& invoiceDate,
                                                     const QString& text) {
    const QString number = text.trimmed();
    if (number.isEmpty()) return TrackingResult::Empty;
    if (number.size() > kTrackingMaxLength) return TrackingResult::TooLong;
    const Params p{
        {QStringLiteral("n"), invoiceNumber}, {QStringLiteral("d"), invoiceDate}, {QStringLiteral("r"), number}};
    const bool ok =
        ExecSql(QStringLiteral("update sh_Sale.dbo.sh_moadian set ReferenceNumber=:r where ShomareFactor=:n "
                               "and FactorDate=:d;\r\n"
                               "if @@ROWCOUNT = 0 insert into sh_Sale.dbo.sh_moadian(ShomareFactor,FactorDate,"
                               "ReferenceNumber) values(:n,:d,:r);"),
                m_conn, p);
    return ok ? TrackingResult::Saved : TrackingResult::Failed;
}
