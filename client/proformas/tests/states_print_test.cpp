// Printing a proforma over the demo data: the print data filled into the stored templates, the payments the
// messages name, the print record and the SMS texts that reach the provider, and what a preview closed without
// printing leaves (nothing).
#include "DemoSession.h"
#include "PdfText.h"
#include "gridtest/WidgetFixture.h"

#include "proformas/InputProformasForm.h"
#include "proformas/ProformaPrint.h"
#include "proformas/ProformaPrintLogic.h"

#include "db/Dataset.h"
#include "report/Report.h"
#include "report/ReportDesigner.h"
#include "report/ReportPreview.h"
#include "report/StoredReport.h"

#include <smstest/SoapTestServer.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Plays the user at every modal window while it lives: message boxes get Yes (or OK) and their texts are kept;
// the preview is printed (into a PDF file) or closed.
class User {
public:
    explicit User(bool printFromPreview) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, printFromPreview] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible()) return;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxes << box->text();
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                (yes ? yes : box->button(QMessageBox::Ok))->click();
            } else if (auto* designer = qobject_cast<report::ReportDesigner*>(w)) {
                designed = designer->path();
                designerPages = designer->previewPages();
                designer->close();
            } else if (auto* preview = qobject_cast<report::ReportPreviewDialog*>(w)) {
                ++previews;
                if (printFromPreview) {
                    preview->printer()->setOutputFormat(QPrinter::PdfFormat);
                    preview->printer()->setOutputFileName(m_dir.filePath(QStringLiteral("printed.pdf")));
                    preview->printAction()->trigger();
                }
                preview->close();
            }
        });
        m_timer.start();
    }
    QString printedPdf() const { return m_dir.filePath(QStringLiteral("printed.pdf")); }

    QStringList boxes;
    int previews = 0;
    QString designed;  // the file the designer was opened on
    int designerPages = 0;

private:
    QTemporaryDir m_dir;
    QTimer m_timer;
};

class ProformaPrintTest : public gridtest::WidgetTest {
protected:
    void SetUp() override {
        FillDemoSession(session);
        session.constantsForOwner().managerMobiles = {QStringLiteral("09120000001"), QStringLiteral("09120000002")};
        sms.serviceAddress = server.address();
        sms.serviceNamespace = QLatin1String(smstest::kNamespace);
        sms.token = QStringLiteral("TEST-TOKEN");
        sms.senderLine = QStringLiteral("1000123456");
    }

    static qint64 printCount(qint64 key) {
        return rawRows("select count(*) from sh_sale.dbo.sh_PrintProformas where pp_prKey = " +
                       std::to_string(key))[0][0]
            .get<qint64>();
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
    smstest::SoapTestServer server;
    SmsAccount sms;
    ProformaPrintLogic logic{*conn, session};
};

TEST_F(ProformaPrintTest, SmsTextsLineByLine) {
    struct Case {
        const char* today;
        const char* shop;
        double net, paid;
        const char* text;
    };
    const Case customer[] = {
        {"1403/05/21", "فروشگاه ونک", 261250000, 261250000,
         "مشتري گرامي از خريد شما متشکريم\nتاريخ خريد: 1403/05/21\nفروشگاه: فروشگاه ونک\nمبلغ خالص خريد:261,250,000 ريال\nمبلغ پرداختی:261,250,000 ريال\nمانده:0 ريال\nبا سپاس تشک تالو\n"},
        {"1403/12/29", "فروشگاه تجریش", 90000000, 100000000,
         "مشتري گرامي از خريد شما متشکريم\nتاريخ خريد: 1403/12/29\nفروشگاه: فروشگاه تجریش\nمبلغ خالص خريد:90,000,000 ريال\nمبلغ پرداختی:100,000,000 ريال\nمانده:-10,000,000 ريال\nبا سپاس تشک تالو\n"},
        {"1403/01/01", "فروشگاه تجریش", 1234567.5, 0,
         "مشتري گرامي از خريد شما متشکريم\nتاريخ خريد: 1403/01/01\nفروشگاه: فروشگاه تجریش\nمبلغ خالص خريد:1,234,568 ريال\nمبلغ پرداختی:0 ريال\nمانده:1,234,568 ريال\nبا سپاس تشک تالو\n"},
    };
    for (const Case& c : customer)
        EXPECT_EQ(ProformaPrintLogic::customerSms(QString::fromUtf8(c.today), QString::fromUtf8(c.shop), c.net, c.paid),
                  QString::fromUtf8(c.text));
    EXPECT_EQ(
        ProformaPrintLogic::managersSms(QStringLiteral("1403/05/20"), QTime(9, 5, 59), QStringLiteral("فروشگاه تجریش"),
                                        125000000, 9000000),
        QStringLiteral(
            "فروش 1403/05/20\nدر 09:05 فروشگاه تجریش\nمبلغ خالص فروش:125,000,000 ريال\nمبلغ پرداختی مشتری:9,000,000 ريال\n"));
}

// Paid = booked payments minus booked refunds (a goods cancellation moves no money); unposted = payments still
// without a voucher. The right PRINTEINVOICE lets a proforma with unposted payments print.
TEST_F(ProformaPrintTest, PaymentsTheMessagesNameAndTheRightToPrint) {
    struct Case {
        qint64 key;
        double paid;
        qint64 unposted;
    };
    const Case cases[] = {{2, 261250000, 0}, {10, 125000000, 0}, {11, 9000000, 0}, {9, 0, 2}, {4001, 0, 0}};
    for (const Case& c : cases) {
        const ProformaPayments p = logic.payments(c.key);
        EXPECT_EQ(p.paid, c.paid) << c.key;
        EXPECT_EQ(p.unposted, c.unposted) << c.key;
    }
    EXPECT_TRUE(logic.mayPrint(logic.payments(9)));
    session.rightsForOwner().flags[int(Right::PrintEInvoice)] = false;
    EXPECT_FALSE(logic.mayPrint(logic.payments(9)));
    EXPECT_TRUE(logic.mayPrint(logic.payments(10)));
}

// The proforma's data fills the stored template (header and both kinds of lines); the dispatch note's data keeps
// only the goods lines.
TEST_F(ProformaPrintTest, PrintDataFillsTheStoredTemplates) {
    Dataset mPrintQ, printQ;
    PrintedProforma header;
    const report::ReportData data = logic.openPrintData(mPrintQ, printQ, 1, false, &header);
    EXPECT_EQ(header.customerKey, 301);
    EXPECT_EQ(header.shop, QStringLiteral("فروشگاه ونک"));
    const auto vals = [](const report::ReportData& d) {
        QList<int> out;
        for (const auto& row : d.rows(QStringLiteral("fFactor"))) out << row.value(QStringLiteral("val")).toInt();
        return out;
    };
    EXPECT_EQ(vals(data), (QList<int>{1, 1, 2}));  // two goods lines, the management discount
    const report::ReportData note = logic.openPrintData(mPrintQ, printQ, 1, true);
    EXPECT_EQ(vals(note), (QList<int>{1, 1}));

    const QStringList names{ProformaPrintLogic::proformaTemplate(), ProformaPrintLogic::dispatchTemplate()};
    const report::ReportData* datas[] = {&data, &note};
    for (int i = 0; i < 2; ++i) {
        report::Report filled(report::TemplateText(report::LoadStoredTemplate(*conn, names[i])), *datas[i]);
        ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
        const QString text = PdfText(filled.pdf());
        const QString customer =
            data.rows(QStringLiteral("mFactor")).value(0).value(QStringLiteral("ic_Name")).toString();
        ASSERT_FALSE(customer.isEmpty());
        EXPECT_TRUE(Holds(text, customer)) << text.toStdString();
        EXPECT_TRUE(
            Holds(text, data.rows(QStringLiteral("fFactor")).value(1).value(QStringLiteral("mat_Name")).toString()))
            << text.toStdString();
    }
}

// After a print from the preview: one record, then the customer's and the managers' messages with the booked
// payments; the first print asks first. A customer without a mobile number gets none.
TEST_F(ProformaPrintTest, PrintingRecordsAndSendsBothMessages) {
    const QTime before = QTime::currentTime();
    {
        User user(true);
        EXPECT_EQ(PrintProformaCommand(*conn, session, sms, 10, 0, nullptr), PrintResult::Printed);
        EXPECT_EQ(user.boxes, QStringList{ProformaPrintLogic::firstPrintQuestion()});
        EXPECT_EQ(user.previews, 1);
        QFile pdf(user.printedPdf());
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        const auto customer = QString::fromStdString(
            rawRows("select ic_Name from sh_sale.dbo.sh_vwProformas0 where pr_Key = 10")[0][0].get<std::string>());
        EXPECT_TRUE(Holds(PdfText(pdf.readAll()), customer));
    }
    const QTime after = QTime::currentTime();
    EXPECT_EQ(printCount(10), 1);
    ASSERT_EQ(server.requests.size(), 2);
    const auto sdate = QString::fromStdString(
        rawRows("select sdate from sh_sale.dbo.sh_vwProformas0 where pr_Key = 10")[0][0].get<std::string>());
    EXPECT_EQ(server.requests[0].to, QStringList{QStringLiteral("09154567890")});
    EXPECT_EQ(server.requests[0].text,
              ProformaPrintLogic::customerSms(session.constants().serverToday, QStringLiteral("فروشگاه تجریش"),
                                              125000000, 125000000)
                  .trimmed());
    EXPECT_EQ(server.requests[1].to, session.constants().managerMobiles);
    const QString managers = server.requests[1].text;
    EXPECT_TRUE(
        managers ==
            ProformaPrintLogic::managersSms(sdate, before, QStringLiteral("فروشگاه تجریش"), 125000000, 125000000)
                .trimmed() ||
        managers == ProformaPrintLogic::managersSms(sdate, after, QStringLiteral("فروشگاه تجریش"), 125000000, 125000000)
                        .trimmed())
        << managers.toStdString();
    for (const smstest::SmsRequest& r : server.requests)
        EXPECT_TRUE(r.envelopeProblem.isEmpty()) << r.envelopeProblem.toStdString();

    // P4001: printed twice already (no question), its customer has no mobile number.
    User user(true);
    EXPECT_TRUE(PrintProforma(*conn, session, sms, 4001, nullptr));
    EXPECT_TRUE(user.boxes.isEmpty());
    EXPECT_EQ(printCount(4001), 3);
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_EQ(server.requests[2].to, session.constants().managerMobiles);
}

// Closing the preview without printing records nothing and sends nothing; so does answering no, or lacking the
// right with unposted payments (P9), which shows its message and no preview.
TEST_F(ProformaPrintTest, NothingIsRecordedOrSentWithoutAPrint) {
    {
        User user(false);
        EXPECT_EQ(PrintProformaCommand(*conn, session, sms, 11, 1, nullptr), PrintResult::NotPrinted);
        EXPECT_EQ(user.previews, 1);
    }
    session.rightsForOwner().flags[int(Right::PrintEInvoice)] = false;
    {
        User user(true);
        EXPECT_EQ(PrintProformaCommand(*conn, session, sms, 9, 0, nullptr), PrintResult::Refused);
        EXPECT_EQ(user.boxes, QStringList{ProformaPrintLogic::unpostedPaymentsMessage()});
        EXPECT_EQ(user.previews, 0);
    }
    EXPECT_EQ(printCount(11), 0);
    EXPECT_EQ(printCount(9), 0);
    EXPECT_TRUE(server.requests.isEmpty());
}

// A print whose record cannot be written says so, and the messages still go out (the customer holds the paper).
TEST_F(ProformaPrintTest, AFailedPrintRecordIsReported) {
    sqlite(
        "CREATE TRIGGER test_no_print BEFORE INSERT ON sh_PrintProformas BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    User user(true);
    const PrintResult result = PrintProformaCommand(*conn, session, sms, 2, 1, nullptr);
    sqlite("DROP TRIGGER test_no_print");
    EXPECT_EQ(result, PrintResult::Printed);
    EXPECT_EQ(user.boxes, QStringList{ProformaPrintLogic::recordFailedMessage()});
    EXPECT_EQ(printCount(2), 1);
    EXPECT_EQ(server.requests.size(), 2);
}

// Printing twice, then cancelling the print, removes both records; printing again asks the first-print question.
TEST_F(ProformaPrintTest, CancellingThePrintRemovesEveryRecord) {
    for (int i = 0; i < 2; ++i) {
        User user(true);
        EXPECT_EQ(PrintProformaCommand(*conn, session, sms, 7, std::nullopt, nullptr), PrintResult::Printed);
        EXPECT_EQ(user.boxes.size(), i == 0 ? 1 : 0);
    }
    EXPECT_EQ(printCount(7), 2);
    EXPECT_TRUE(logic.cancelPrint(7));
    EXPECT_EQ(printCount(7), 0);
    User user(true);
    EXPECT_EQ(PrintProformaCommand(*conn, session, sms, 7, std::nullopt, nullptr), PrintResult::Printed);
    EXPECT_EQ(user.boxes, QStringList{ProformaPrintLogic::firstPrintQuestion()});
}

// The list: a print is recorded, refreshed in place and closes editing at once; cancelling the print (enabled for
// exactly one record) reopens it.
TEST_F(ProformaPrintTest, TheListRefreshesAfterPrintAndCancel) {
    TInputProformasForm form(*conn, session);
    form.setSmsAccount(sms);
    form.resize(1300, 600);
    form.show();
    ASSERT_TRUE(form.mainQ().locate(QStringLiteral("pr_Key"), 1));
    ASSERT_TRUE(form.commandAction(ProformaCommand::Edit)->isEnabled());
    {
        User user(true);
        form.commandAction(ProformaCommand::Print)->trigger();
    }
    EXPECT_EQ(form.mainQ().value(QStringLiteral("pr_Key")).toLongLong(), 1);
    EXPECT_EQ(form.mainQ().value(QStringLiteral("Printed")).toInt(), 1);
    EXPECT_FALSE(form.commandAction(ProformaCommand::Edit)->isEnabled());
    EXPECT_FALSE(form.commandAction(ProformaCommand::Delete)->isEnabled());
    ASSERT_TRUE(form.commandAction(ProformaCommand::CancelPrint)->isEnabled());
    {
        User user(true);
        form.commandAction(ProformaCommand::CancelPrint)->trigger();
        EXPECT_EQ(user.boxes,
                  (QStringList{ProformaPrintLogic::cancelQuestion(), ProformaPrintLogic::cancelDoneMessage()}));
    }
    EXPECT_EQ(printCount(1), 0);
    EXPECT_TRUE(form.commandAction(ProformaCommand::Edit)->isEnabled());
    // Printed twice: the list offers no cancel.
    ASSERT_TRUE(form.mainQ().locate(QStringLiteral("pr_Key"), 4001));
    EXPECT_FALSE(form.commandAction(ProformaCommand::CancelPrint)->isEnabled());
}

// The dispatch note previews and records nothing; the design command opens the template folder's proforma
// template over the current proforma.
TEST_F(ProformaPrintTest, DispatchNoteAndDesignActOnTheCurrentProforma) {
    QTemporaryDir templates;
    session.foldersForOwner().templateFolder = templates.path();
    TInputProformasForm form(*conn, session);
    form.resize(1300, 600);
    form.show();
    ASSERT_TRUE(form.mainQ().locate(QStringLiteral("pr_Key"), 2));
    {
        User user(true);
        form.commandAction(ProformaCommand::SendPrint)->trigger();
        EXPECT_EQ(user.previews, 1);
        EXPECT_TRUE(user.boxes.isEmpty());
    }
    EXPECT_EQ(printCount(2), 1);
    EXPECT_TRUE(server.requests.isEmpty());

    QFile local(templates.filePath(QStringLiteral("PROFORMAS.FR3")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("{{#mFactor}}<p>{{ic_Name}}</p>{{/mFactor}}");
    local.close();
    User user(false);
    form.commandAction(ProformaCommand::EditPrintForm)->trigger();
    EXPECT_EQ(user.designed, local.fileName());
    EXPECT_EQ(user.designerPages, 1);
}

}  // namespace
