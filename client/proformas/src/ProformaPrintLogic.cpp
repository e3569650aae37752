/*
 * Holds the SQL, the database steps and the fixed texts behind printing a proforma. payments and
 * mayPrint decide whether printing may go ahead, printCount and recordPrint or cancelPrint read
 * and change the print rows for a proforma, and openPrintData loads the header and line datasets
 * into the report data under the names the templates use. customerSms and managersSms build
 * message text from the header fields and the paid amount. Every query binds the proforma key as a
 * parameter.
 */
#include "proformas/ProformaPrintLogic.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"
#include "report/NumberFormat.h"
#include "report/StoredReport.h"

namespace {

// The single row of a one-row query; an empty list when there is none.
QVariantList FirstRow(const ExecResult& result) {
    // Reads the last result set of the batch.
    const ResultSet* rows = result.lastRows();
    if (!rows || rows->rows.isEmpty()) return {};
    return rows->rows.first();
}

// Appended after every amount in the messages.
const QString kRial = QStringLiteral(" ريال");

}  // namespace

QString ProformaPrintLogic::unpostedPaymentsMessage() {
    return QStringLiteral("لطفا اسناد حسابداری پرداختی های مشتری را ایجاد و سپس اقدام به صدور پیش فاکتور کنید.");
}

QString ProformaPrintLogic::firstPrintQuestion() {
    return QStringLiteral("توجه :") + u'\n' + QStringLiteral("با چاپ پیش فاکتور امکان ویرایش آن بسته خواهد شد.") +
           u'\n' + QStringLiteral("جهت انجام تغییراتی آتی باید از طریق مدیریت مرکزی اقدام نمایید.") + u'\n' +
           QStringLiteral("ادامه می دهید؟") + u'\n';
}

QString ProformaPrintLogic::recordFailedMessage() {
    return QStringLiteral("ایراد در ذخیره اطلاعات، با راهبر سامانه تماس بگیرید.");
}

QString ProformaPrintLogic::cancelQuestion() { return QStringLiteral("آیا لغو چاپ پیش فاکتور را انجام می دهید؟"); }

QString ProformaPrintLogic::cancelDoneMessage() { return QStringLiteral("لغو چاپ پیش فاکتور انجام شد."); }

QString ProformaPrintLogic::smsFailedMessage() { return QStringLiteral("پیامک چاپ پیش فاکتور ارسال نشد."); }

// The first branch counts payment rows with payartkey 0 and payflags below 1; the second sums
// payments with payartkey above 0. For example, payments of 1,000,000 (flag 0) and 200,000 (flag
// 1) with a goods cancellation (flag 2) give 800,000.
QStringList ProformaPrintLogic::paymentsSql() {
    const QString pay = QLatin1String(obj::CustomerPay);
    // The paid amount is what was paid minus what was paid back; goods cancellations (payflags 2) move no money.
    return {
        QStringLiteral("select sum(counts) counts, sum(payamount) payamount from ("),
        QStringLiteral("select count(*) counts,0 payamount from ") + pay,
        QStringLiteral("where prkey=:p1"),
        QStringLiteral("and payartkey=0"),
        QStringLiteral("and payflags < 1"),
        QStringLiteral("union all"),
        QStringLiteral("select 0 counts,sum(case payflags when 0 then payamount when 1 then -payamount else 0 end) "
                       "payamount from ") +
            pay,
        QStringLiteral("where prkey=:p2"),
        QStringLiteral("and payartkey>0) Q"),
    };
}

QStringList ProformaPrintLogic::headerSql() {
    return {QStringLiteral("select * from ") + QLatin1String(obj::VwProformas), QStringLiteral("where pr_key=:p1")};
}

// Invoice lines (val 1) come before manager discount lines (val 2), each group in its orders
// sequence, and lines with a zero price are left out. The dispatch note keeps only transaction
// kind 0.
QStringList ProformaPrintLogic::linesSql(bool dispatchNote) {
    return {
        QStringLiteral("select * from ("),
        QStringLiteral("select 1 val,sh_sale.dbo.sh_vwInvoice.* from sh_sale.dbo.sh_vwInvoice"),
        QStringLiteral("where pr_key=:pr_key"),
        QStringLiteral("union all"),
        QStringLiteral("select 2 val, sh_sale.dbo.sh_vwBossDiscount.* from sh_sale.dbo.sh_vwBossDiscount "),
        QStringLiteral("where pr_key=:pr_key2) Q"),
        QStringLiteral("where q.prtr_price <> 0"),
        dispatchNote ? QStringLiteral("and prtr_TransKind = 0") : QStringLiteral("and prtr_TransKind >= 0"),
        QStringLiteral("order by val,orders"),
    };
}

ProformaPayments ProformaPrintLogic::payments(qint64 key) const {
    // The fragments are joined with CRLF into a single batch, and both placeholders get the same
    // key.
    const QVariantList row = FirstRow(m_conn.execute(paymentsSql().join(QStringLiteral("\r\n")),
                                                     {{QStringLiteral("p1"), key}, {QStringLiteral("p2"), key}}));
    ProformaPayments out;
    const QVariant counts = row.value(0), paid = row.value(1);
    // A null count is read as 0 unposted payments, and paid is 0 whenever either column is null.
    out.unposted = counts.isNull() ? 0 : counts.toLongLong();
    out.paid = counts.isNull() || paid.isNull() ? 0 : paid.toDouble();
    return out;
}

bool ProformaPrintLogic::mayPrint(const ProformaPayments& payments) const {
    // Unposted payments block printing unless the user has the PrintEInvoice right.
    return payments.unposted <= 0 || m_session.rights().allow(Right::PrintEInvoice);
}

qint64 ProformaPrintLogic::printCount(qint64 key) const {
    const QVariantList row =
        FirstRow(m_conn.execute(QStringLiteral("select count(*) n from ") + QLatin1String(obj::PrintProformas) +
                                    QStringLiteral(" where pp_prKey = :k"),
                                {{QStringLiteral("k"), key}}));
    // A missing row reads as 0, the same as "never printed".
    return row.value(0).toLongLong();
}

report::ReportData ProformaPrintLogic::openPrintData(Dataset& mPrintQ, Dataset& printQ, qint64 key, bool dispatchNote,
                                                     PrintedProforma* header) const {
    // Both datasets are fully reconfigured on each call (connection, SQL and cleared parameters),
    // so datasets passed in again carry nothing over from earlier use.
    mPrintQ.close();
    mPrintQ.setConnection(&m_conn);
    mPrintQ.setSql(headerSql());
    mPrintQ.clearParams();
    mPrintQ.setParam(QStringLiteral("p1"), key);
    mPrintQ.open();
    printQ.close();
    printQ.setConnection(&m_conn);
    printQ.setSql(linesSql(dispatchNote));
    printQ.clearParams();
    printQ.setParam(QStringLiteral("pr_key"), key);
    printQ.setParam(QStringLiteral("pr_key2"), key);
    printQ.open();

    report::ReportData data;
    // mFactor and fFactor are the names the report templates use for the header and the lines.
    data.setRows(QStringLiteral("mFactor"), report::DatasetRows(mPrintQ));
    data.setRows(QStringLiteral("fFactor"), report::DatasetRows(printQ));
    if (header) {
        *header = PrintedProforma{};
        header->key = key;
        if (!mPrintQ.isEmpty()) {
            mPrintQ.first();
            header->customerKey = mPrintQ.value(QStringLiteral("pr_CustKey")).toLongLong();
            header->shop = mPrintQ.value(QStringLiteral("dpt_Name")).toString();
            header->sdate = mPrintQ.value(QStringLiteral("sdate")).toString();
            header->net = mPrintQ.value(QStringLiteral("net_Price")).toDouble();
        }
    }
    return data;
}

bool ProformaPrintLogic::recordPrint(qint64 key) const {
    // Each print adds one row with the server's today and the user code; printCount counts these
    // rows.
    return ExecSql(QStringLiteral("insert into ") + QLatin1String(obj::PrintProformas) +
                       QStringLiteral("(pp_prKey,pp_date,pp_userid) values(:k,:today,:u)"),
                   m_conn,
                   {{QStringLiteral("k"), key},
                    {QStringLiteral("today"), m_session.constants().serverToday},
                    {QStringLiteral("u"), m_session.user().userCode}});
}

bool ProformaPrintLogic::cancelPrint(qint64 key) const {
    // Removes every print row of the proforma, so printCount goes back to 0.
    return ExecSql(
        QStringLiteral("delete from ") + QLatin1String(obj::PrintProformas) + QStringLiteral(" where pp_prKey = :k"),
        m_conn, {{QStringLiteral("k"), key}});
}

// The remaining amount is computed here as net minus paid, for example 5,000,000 minus 3,000,000
// gives 2,000,000.
QString ProformaPrintLogic::customerSms(const QString& today, const QString& shop, double net, double paid) {
    using report::FormatAmount;
    return QStringLiteral("مشتري گرامي از خريد شما متشکريم") + u'\n' + QStringLiteral("تاريخ خريد: ") + today + u'\n' +
           QStringLiteral("فروشگاه: ") + shop + u'\n' + QStringLiteral("مبلغ خالص خريد:") + FormatAmount(net) + kRial +
           u'\n' + QStringLiteral("مبلغ پرداختی:") + FormatAmount(paid) + kRial + u'\n' + QStringLiteral("مانده:") +
           FormatAmount(net - paid) + kRial + u'\n' + QStringLiteral("با سپاس تشک تالو") + u'\n';
}

QString ProformaPrintLogic::managersSms(const QString& sdate, const QTime& time, const QString& shop, double net,
                                        double paid) {
    using report::FormatAmount;
    return QStringLiteral("فروش ") + sdate + u'\n' + QStringLiteral("در ") + time.toString(QStringLiteral("HH:mm")) +
           u' ' + shop + u'\n' + QStringLiteral("مبلغ خالص فروش:") + FormatAmount(net) + kRial + u'\n' +
           QStringLiteral("مبلغ پرداختی مشتری:") + FormatAmount(paid) + kRial + u'\n';
}

// A null mobile or a database error gives an empty text; a found number is trimmed.
QString ProformaPrintLogic::customerMobile(qint64 customerKey) const {
    try {
        const QVariantList row =
            FirstRow(m_conn.execute(QStringLiteral("select mobile from ") + QLatin1String(obj::VwCustomer) +
                                        QStringLiteral(" where ic_key = :k"),
                                    {{QStringLiteral("k"), customerKey}}));
        return row.value(0).isNull() ? QString() : row.value(0).toString().trimmed();
    } catch (const DbError&) {
        return {};
    }
}
