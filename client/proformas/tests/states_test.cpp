// The state commands of the proforma list against a real gateway over the demo data: each command's request,
// its guard against a stale list, the warehouse request as one request, and the list's wiring of them.
#include "DemoSession.h"
#include "gridtest/WidgetFixture.h"

#include "proformas/InputProformasForm.h"
#include "proformas/ProformaGuard.h"
#include "proformas/ProformaStateLogic.h"

#include "appsvc/DataModule.h"
#include "core/Settings.h"
#include "db/UnitOfWork.h"
#include "grid/DataGrid.h"
#include "grid/DatasetModel.h"
#include "grid/NumericEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

const QString kSure = QStringLiteral("مطمئن هستيد؟");  // the standard question

// Answers every message box that shows while it lives: Yes to questions, OK to information; the texts are kept.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Yes) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts << box->text();
            QAbstractButton* b = box->button(answer);
            (b ? b : box->button(QMessageBox::Ok))->click();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

class ProformaStatesTest : public gridtest::WidgetTest {
protected:
    void SetUp() override { FillDemoSession(session); }

    // A proforma of the Vanak shop in `state`, with a goods line that gets reserved (3) and one whose goods the
    // shop keeps apart (5) unless `lines` is false.
    qint64 scratch(const char* state, bool lines = true) {
        const auto r =
            raw("declare @k int;"
                "insert into _Proformas (pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_SalesCenterKey,"
                " pr_OCNationalId2) values (2, 1, 900, getdate(), 301, 2, :s);"
                "set @k = SCOPE_IDENTITY();"
                "insert into sh_sale.dbo.sh_relations (prkey) values (@k);"
                "select @k as k",
                {{"s", state}});
        const qint64 key = r["results"].back()["rows"][0][0].get<qint64>();
        if (lines)
            raw("insert into _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_UnitPrice,"
                " prtr_Price, prtr_OtherNum) values (:k, 1024, 3, 1, 900000, 900000, 10), (:k, 2048, 5, 2, 10000, 20000, 10)",
                {{"k", key}});
        return key;
    }

    static QString stateOf(qint64 key) {
        const auto rows =
            rawRows("select flags from sh_sale.dbo.sh_vwProformas0 where pr_Key = " + std::to_string(key));
        return rows.empty() ? QString() : QString::fromStdString(rows[0][0].get<std::string>());
    }
    static qint64 count(const std::string& sql) { return rawRows(sql)[0][0].get<qint64>(); }
    static qint64 printCount(qint64 key) {
        return count("select count(*) from sh_sale.dbo.sh_PrintProformas where pp_prKey = " + std::to_string(key));
    }

    // The audit log's lines that hold `text`.
    static QStringList logLines(const QString& text) {
        QFile log(QString::fromStdString((gateway->dataDir() / "sqlgate.log").string()));
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        QStringList out;
        for (const QByteArray& line : log.readAll().split('\n'))
            if (QString::fromUtf8(line).contains(text)) out << QString::fromUtf8(line);
        return out;
    }

    std::unique_ptr<Connection> conn = connect();
    std::unique_ptr<Connection> other = connect();  // a second user working on the same proformas
    Session session;
    ProformaStateLogic logic{*conn, session};
    ProformaStateLogic otherLogic{*other, session};
};

// Every state change runs only from its from-states: from any other state it is refused and changes nothing.
TEST_F(ProformaStatesTest, EachStateChangeRunsOnlyFromItsFromStates) {
    struct Case {
        StateChange change;
        const char* from;  // the states it may start from
        const char* to;
    };
    const Case cases[] = {
        {StateChange::Settle, "02", "3"}, {StateChange::SettleSelected, "2", "3"}, {StateChange::UnSettle, "3", "2"},
        {StateChange::Reject, "2", "4"},  {StateChange::UnReject, "4", "2"},       {StateChange::BackToEdit, "2", "1"},
    };
    for (const Case& c : cases) {
        for (const char* state : {"0", "1", "2", "3", "4"}) {
            const qint64 key = scratch(state, false);
            const bool allowed = QByteArray(c.from).contains(state);
            const CommandOutcome done = logic.changeState(c.change, key);
            EXPECT_EQ(done.ok, allowed) << int(c.change) << " from " << state;
            EXPECT_EQ(done.refused, !allowed) << int(c.change) << " from " << state;
            EXPECT_EQ(stateOf(key), allowed ? QLatin1String(c.to) : QLatin1String(state)) << int(c.change);
        }
    }
}

// New -> request -> settle -> cancel settlement -> cancel -> cancel the cancellation, read back through the list's
// view; the request is one request holding the procedure and the reservation marking.
TEST_F(ProformaStatesTest, LifeCycleFromRequestToCancelledCancellation) {
    const qint64 key = scratch("1");
    const qsizetype before = logLines(QStringLiteral("sh_GenerateInvArts")).size();
    ASSERT_TRUE(logic.warehouseRequest(key));
    const QStringList requests = logLines(QStringLiteral("sh_GenerateInvArts"));
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_TRUE(requests.last().contains(QStringLiteral("iptr_Reserved"))) << requests.last().toStdString();

    EXPECT_EQ(stateOf(key), QStringLiteral("2"));
    const std::string k = std::to_string(key);
    const auto lines = rawRows(
        "select iptr_MatKey, iptr_Reserved from _InvPreTranses, sh_sale.dbo.sh_relations"
        " where iptr_InvPreArtKey = prinvkey and prkey = " +
        k + " order by iptr_MatKey");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][1].get<int>(), 1);  // goods 3: reserved
    EXPECT_EQ(lines[1][1].get<int>(), 0);  // goods 5 is kept apart by the shop

    const std::pair<StateChange, const char*> steps[] = {{StateChange::Settle, "3"},
                                                         {StateChange::UnSettle, "2"},
                                                         {StateChange::Reject, "4"},
                                                         {StateChange::UnReject, "2"}};
    for (const auto& [change, to] : steps) {
        EXPECT_TRUE(logic.changeState(change, key)) << to;
        EXPECT_EQ(stateOf(key), QLatin1String(to));
    }
    // The request voucher still exists: no way back to editing.
    EXPECT_FALSE(logic.changeState(StateChange::BackToEdit, key));
    EXPECT_EQ(stateOf(key), QStringLiteral("2"));
}

// A request for a proforma without goods fails as a whole: no voucher, no link, still "1", one request sent; the
// procedure's reason comes back for the message.
TEST_F(ProformaStatesTest, FailedWarehouseRequestLeavesNothingBehind) {
    const qint64 key = scratch("1", false);
    const std::string k = std::to_string(key);
    const qsizetype before = logLines(QStringLiteral("sh_GenerateInvArts")).size();
    const CommandOutcome done = logic.warehouseRequest(key);
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.reason.contains(QStringLiteral("پیش فاکتور کالایی برای درخواست انبار ندارد.")))
        << done.reason.toStdString();
    EXPECT_EQ(logLines(QStringLiteral("sh_GenerateInvArts")).size(), before + 1);
    EXPECT_EQ(count("select count(*) from _InvPreArts where ipart_PrKey = " + k), 0);
    EXPECT_TRUE(rawRows("select prinvkey from sh_sale.dbo.sh_relations where prkey = " + k)[0][0].is_null());
    EXPECT_EQ(stateOf(key), QStringLiteral("1"));
}

// What a second user did in between turns each command of a stale list into a refusal that changes nothing more.
TEST_F(ProformaStatesTest, StaleCommandsAreRefusedAfterASecondUsersChange) {
    struct Case {
        const char* name;
        const char* state;                              // what the first user's list shows
        std::function<void(qint64)> meanwhile;          // the second user's change
        std::function<CommandOutcome(qint64)> command;  // the first user's command
        const char* after;                              // the state the proforma keeps
    };
    const auto change = [this](StateChange c) { return [this, c](qint64 k) { return logic.changeState(c, k); }; };
    const auto otherChange = [this](StateChange c) {
        return [this, c](qint64 k) { ASSERT_TRUE(otherLogic.changeState(c, k)); };
    };
    const auto print = [this](qint64 k) {
        raw("insert into sh_sale.dbo.sh_PrintProformas (pp_prKey, pp_date, pp_userid) values (:k, '1403/01/01', 3)",
            {{"k", k}});
    };
    const Case cases[] = {
        {"settle a cancelled proforma", "2", otherChange(StateChange::Reject), change(StateChange::Settle), "4"},
        {"cancel a settled proforma", "2", otherChange(StateChange::Settle), change(StateChange::Reject), "3"},
        {"cancel the settlement twice", "3", otherChange(StateChange::UnSettle), change(StateChange::UnSettle), "2"},
        {"undo a cancellation twice", "4", otherChange(StateChange::UnReject), change(StateChange::UnReject), "2"},
        {"back to editing twice", "2", otherChange(StateChange::BackToEdit), change(StateChange::BackToEdit), "1"},
        {"request twice", "1", [this](qint64 k) { ASSERT_TRUE(otherLogic.warehouseRequest(k)); },
         [this](qint64 k) { return logic.warehouseRequest(k); }, "2"},
        {"delete a printed proforma", "1", print, [this](qint64 k) { return logic.deleteProforma(k); }, "1"},
        {"delete after a request", "1", [this](qint64 k) { ASSERT_TRUE(otherLogic.warehouseRequest(k)); },
         [this](qint64 k) { return logic.deleteProforma(k); }, "2"},
    };
    for (const Case& c : cases) {
        const qint64 key = scratch(c.state);
        c.meanwhile(key);
        const CommandOutcome done = c.command(key);
        EXPECT_FALSE(done.ok) << c.name;
        EXPECT_EQ(stateOf(key), QLatin1String(c.after)) << c.name;
    }
    // Lines were kept where a delete was refused.
    EXPECT_EQ(
        count("select count(*) from _ProformaTranses where prtr_ProformaKey not in (select pr_key from _Proformas)"),
        0);
}

// Delete takes lines and header together, and only while the proforma is being edited, unprinted and without a
// booked payment; a refusal names the change.
TEST_F(ProformaStatesTest, DeleteIsOneGuardedRequest) {
    const qint64 fresh = scratch("1");
    raw("insert into sh_sale.dbo.sh_CustomerPay (prkey, paynum, payamount, payartkey) values (:k, 1, 5000000, 0)",
        {{"k", fresh}});  // not booked yet: the server's cascade removes it with the proforma
    ASSERT_TRUE(logic.deleteProforma(fresh));
    const std::string k = std::to_string(fresh);
    EXPECT_EQ(count("select count(*) from _Proformas where pr_key = " + k), 0);
    EXPECT_EQ(count("select count(*) from _ProformaTranses where prtr_ProformaKey = " + k), 0);
    EXPECT_EQ(count("select count(*) from sh_sale.dbo.sh_CustomerPay where prkey = " + k), 0);

    const qint64 booked = scratch("1");
    raw("insert into sh_sale.dbo.sh_CustomerPay (prkey, paynum, payamount, payartkey) values (:k, 1, 5000000, 99)",
        {{"k", booked}});
    const CommandOutcome refused = logic.deleteProforma(booked);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.reason, ProformaStateLogic::changedMessage());
    EXPECT_EQ(count("select count(*) from _ProformaTranses where prtr_ProformaKey = " + std::to_string(booked)), 2);
}

// The write-off passes the remainder / 100 as a number and is refused once the remainder the list showed is gone.
TEST_F(ProformaStatesTest, WriteOffPassesTheScaledRemainderOnce) {
    UnitOfWork unit(*conn);
    logic.addWriteOff(unit, 8, 250);
    const QVariant amount = unit.params().value(QStringLiteral("u1_a"));
    EXPECT_EQ(amount.typeId(), QMetaType::Double);
    EXPECT_EQ(amount.toDouble(), 2.5);

    // P8: 50,000 rials left within the tolerance.
    const auto remainder = [] {
        return rawRows(
                   "select isNull(net_Price,0)-isNull(cust_pay,0) from sh_sale.dbo.sh_vwProformas0 where pr_Key = 8")
            [0][0]
                .get<double>();
    };
    ASSERT_EQ(remainder(), 50000);
    ASSERT_TRUE(logic.writeOff(8, 50000));
    EXPECT_EQ(remainder(), 0);
    EXPECT_FALSE(logic.writeOff(8, 50000));  // the same click again, from a list not yet refreshed
    EXPECT_EQ(remainder(), 0);
    EXPECT_EQ(count("select count(*) from sh_sale.dbo.sh_BossDiscountItems where bdi_prkey = 8 and bdi_kind = 11"), 1);
}

// ---- the list's wiring

class ProformaStateCommandsTest : public ProformaStatesTest {
protected:
    static void SetUpTestSuite() {
        ProformaStatesTest::SetUpTestSuite();
        static QTemporaryDir settings;
        qputenv("VEZURED_SETTINGS_DIR", settings.path().toLocal8Bit());
    }
    void SetUp() override {
        ProformaStatesTest::SetUp();
        dm = std::make_unique<DataModule>(session, settingsFile);
        dbtest::openDemoConnection(dm->connection(), *gateway);
        form = new TInputProformasForm(dm->connection(), session);
        form->setDataModule(dm.get());
        form->resize(1300, 600);
        form->show();
    }
    void TearDown() override { delete form; }

    Dataset& list() { return form->mainQ(); }
    bool at(qint64 key) { return list().locate(QStringLiteral("pr_Key"), key); }
    void trigger(ProformaCommand c) { form->commandAction(c)->trigger(); }

    Settings settingsFile;
    std::unique_ptr<DataModule> dm;
    TInputProformasForm* form = nullptr;
};

// The warehouse request asks, succeeds, says so and comes back to the proforma, now in state "2"; a failure says
// why on a second line.
TEST_F(ProformaStateCommandsTest, WarehouseRequestAsksReportsAndReturns) {
    const qint64 goods = scratch("1"), empty = scratch("1", false);
    form->refreshList();
    ASSERT_TRUE(at(goods));
    {
        BoxAnswerer boxes;
        trigger(ProformaCommand::GeneratePreInv);
        EXPECT_EQ(boxes.texts,
                  (QStringList{ProformaStateLogic::requestQuestion(), ProformaStateLogic::requestDoneMessage()}));
    }
    EXPECT_EQ(list().value(QStringLiteral("pr_Key")).toLongLong(), goods);
    EXPECT_EQ(list().value(QStringLiteral("flags")).toString(), QStringLiteral("2"));
    EXPECT_TRUE(form->commandAction(ProformaCommand::BackToEdit)->isEnabled());

    ASSERT_TRUE(at(empty));
    BoxAnswerer boxes;
    trigger(ProformaCommand::GeneratePreInv);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[1], ProformaStateLogic::requestFailedMessage() + u'\n' +
                                  QStringLiteral("پیش فاکتور کالایی برای درخواست انبار ندارد."));
}

// Back to editing is refused with its message while the request voucher exists (P2) and allowed once it is gone (P8).
TEST_F(ProformaStateCommandsTest, BackToEditingNeedsTheRequestVoucherGone) {
    ASSERT_TRUE(at(2));
    {
        BoxAnswerer boxes;
        trigger(ProformaCommand::BackToEdit);
        EXPECT_EQ(boxes.texts, QStringList{ProformaStateLogic::requestExistsMessage()});
    }
    EXPECT_EQ(stateOf(2), QStringLiteral("2"));
    ASSERT_TRUE(at(8));
    BoxAnswerer boxes;
    trigger(ProformaCommand::BackToEdit);
    EXPECT_EQ(boxes.texts, QStringList{kSure});  // the standard question only
    EXPECT_EQ(stateOf(8), QStringLiteral("1"));
    EXPECT_EQ(list().value(QStringLiteral("pr_Key")).toLongLong(), 8);
}

// With marked rows the final settlement asks nothing and settles only the rows in state "2".
TEST_F(ProformaStateCommandsTest, MarkedRowsSettleOnlyThoseWithARequest) {
    const qint64 two = scratch("2", false), zero = scratch("0", false), three = scratch("3", false);
    // Remainders between -1 and 1 rial: the multi-select mode.
    form->cbRemAmount()->setChecked(true);
    form->bFee()->setValue(-1);
    form->eFee()->setValue(1);
    form->refreshList();
    ASSERT_TRUE(form->mainGrid()->marksEnabled());
    DatasetModel* model = form->mainGrid()->gridModel();
    // The command follows the current row's rules: the last marked row is one it can settle.
    for (qint64 key : {three, zero, two}) {
        ASSERT_TRUE(at(key));
        model->setMarked(list().recNo(), true);
    }
    BoxAnswerer boxes;
    trigger(ProformaCommand::Final);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(stateOf(two), QStringLiteral("3"));
    EXPECT_EQ(stateOf(zero), QStringLiteral("0"));
    EXPECT_EQ(stateOf(three), QStringLiteral("3"));
}

// The single-row commands ask the standard question, change the state and come back to the proforma; the write-off
// also says it is done.
TEST_F(ProformaStateCommandsTest, SingleRowCommandsAskChangeAndReturn) {
    struct Case {
        ProformaCommand command;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {ProformaCommand::Final, "2", "3"},    {ProformaCommand::Final, "0", "3"},
        {ProformaCommand::UnFinal, "3", "2"},  {ProformaCommand::Reject, "2", "4"},
        {ProformaCommand::UnReject, "4", "2"},
    };
    form->cbReject()->setChecked(true);  // cancelled proformas stay in the list
    for (const Case& c : cases) {
        const qint64 key = scratch(c.from, false);
        form->refreshList();
        ASSERT_TRUE(at(key));
        BoxAnswerer boxes;
        trigger(c.command);
        EXPECT_EQ(boxes.texts, QStringList{kSure}) << c.from;
        EXPECT_EQ(stateOf(key), QLatin1String(c.to));
        EXPECT_EQ(list().value(QStringLiteral("pr_Key")).toLongLong(), key);
        EXPECT_EQ(list().value(QStringLiteral("flags")).toString(), QLatin1String(c.to));
    }
    // A remainder of 25,000 rials, within the tolerance.
    const qint64 small = scratch("2", false);
    raw("insert into _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_UnitPrice,"
        " prtr_Price, prtr_OtherNum) values (:k, 1024, 4, 1, 250, 250, 10)",
        {{"k", small}});
    form->refreshList();
    ASSERT_TRUE(at(small));
    ASSERT_EQ(list().value(QStringLiteral("rem_fee")).toDouble(), 25000);
    BoxAnswerer boxes;
    trigger(ProformaCommand::Clearing);
    EXPECT_EQ(boxes.texts, (QStringList{kSure, ProformaStateLogic::writeOffDoneMessage()}));
    EXPECT_EQ(list().value(QStringLiteral("pr_Key")).toLongLong(), small);
    EXPECT_EQ(list().value(QStringLiteral("rem_fee")).toDouble(), 0);
}

// Delete asks, removes the proforma and re-reads the list; a proforma printed meanwhile is refused with the
// message, and nothing is removed.
TEST_F(ProformaStateCommandsTest, DeleteAsksAndNamesARefusal) {
    const qint64 gone = scratch("1"), printed = scratch("1");
    form->refreshList();
    ASSERT_TRUE(at(gone));
    {
        BoxAnswerer boxes;
        trigger(ProformaCommand::Delete);
        EXPECT_EQ(boxes.texts, QStringList{kSure});
    }
    EXPECT_FALSE(at(gone));
    ASSERT_TRUE(at(printed));
    raw("insert into sh_sale.dbo.sh_PrintProformas (pp_prKey, pp_date, pp_userid) values (:k, '1403/01/01', 3)",
        {{"k", printed}});
    BoxAnswerer boxes;
    trigger(ProformaCommand::Delete);
    EXPECT_EQ(boxes.texts, (QStringList{kSure, ProformaStateLogic::changedMessage()}));
    EXPECT_EQ(stateOf(printed), QStringLiteral("1"));
}

}  // namespace
