/*
 * Drives the customer forms against a test database from GoogleTest: lists, entry, purchases,
 * notes and search. Each test starts as the Vanak shop, shows or execs a form, and checks grid
 * contents, enabled states, messages and row counts in the tables. Dialogs run their own event
 * loops, so WhenModal is registered before exec() or before the triggering call, and its action
 * runs inside that loop. AnswerMessage is likewise registered just before any click that raises a
 * message box.
 */
#include "Modal.h"
#include "Sessions.h"
#include "gridtest/WidgetFixture.h"

#include "core/Settings.h"
#include "customers/CustomersInvoiceListForm.h"
#include "customers/EditCustomerNoteForm.h"
#include "customers/EnterCustomerForm.h"
#include "customers/InputCustomerForm.h"
#include "customers/SearchCustomerForm.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "proformas/InputProformasForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

class CustomerFormTest : public gridtest::WidgetTest {
protected:
    // Points VEZURED_SETTINGS_DIR at a temporary directory that lives until the process ends, so
    // the settings written by these tests land there.
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        static QTemporaryDir settings;
        qputenv("VEZURED_SETTINGS_DIR", settings.path().toLocal8Bit());
    }
    // Every test starts as Vanak; a test that needs another user fills the session again.
    void SetUp() override { FillCustomerSession(session, DemoUser::Vanak); }

    // Reads the first column of the first row, so the query must return at least one row. text()
    // gives "NULL" for a null value, the string itself for a string, and the dumped value
    // otherwise.
    qint64 count(const std::string& sql) { return rawRows(sql)[0][0].get<qint64>(); }
    std::string text(const std::string& sql) {
        const auto v = rawRows(sql)[0][0];
        return v.is_null() ? "NULL" : v.is_string() ? v.get<std::string>() : v.dump();
    }
    // Collects one field for every row the grid model holds, in display order.
    static QStringList shown(const DataGrid* grid, const char* field) {
        QStringList out;
        for (int r = 0; r < grid->gridModel()->rowCount(); ++r)
            out << grid->gridModel()->value(r, QLatin1String(field)).toString();
        return out;
    }
    template <class W>
    static W* child(QWidget* parent, const char* name) {
        return parent->findChild<W*>(QLatin1String(name));
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
};

// ShowProformasCount is set to 0 first, to show that the list opens at index 1 anyway and leaves
// the setting unchanged after closing.
TEST_F(CustomerFormTest, ListOpensWithTheFirstHundredByNameAndItsCommandsInMenuOrder) {
    Settings().setShowProformasCount(0);  // what the other lists remember does not count here
    TInputCustomerForm form(*conn, session);
    // The form is on the stack, so deleting it on close would free it twice.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.resize(1200, 500);
    form.show();
    EXPECT_EQ(form.rowLimitBox()->currentIndex(), 1);
    EXPECT_EQ(form.rowLimitBox()->itemText(0), QStringLiteral("همه پیش فاکتورها"));
    EXPECT_EQ(form.orderStr(), QStringLiteral("order by ic_name"));
    EXPECT_EQ(form.mainQ().recordCount(), 100);
    EXPECT_TRUE(form.mainGrid()->rowNumbers());
    EXPECT_EQ(form.mainGrid()->gridModel()->columnCount(), 6);
    QStringList captions;
    for (QAction* a : form.commandMenu()->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions.join(u','),
              QStringLiteral("جدید,ویرایش,نمایش جزئیات,تازه کردن,-,لیست خریدهای مشتری,انتقال به اکسل,-,بستن"));
    // Right to left along the top: the row limit, the mobile, the name, then "عملیات" at the far end.
    EXPECT_LT(form.eMobile()->x(), form.rowLimitBox()->x());
    EXPECT_LT(form.eTitle()->x(), form.eMobile()->x());
    EXPECT_LT(form.actionButton()->x(), form.eTitle()->x());
    EXPECT_EQ(form.eMobile()->layoutDirection(), Qt::LeftToRight);

    // Enter in a filter rebuilds; with no row Edit, Show and the purchases are off, New stays on.
    TypeText(form.eTitle(), QStringLiteral("رضایی"));
    QTest::keyClick(form.eTitle(), Qt::Key_Return);
    EXPECT_EQ(shown(form.mainGrid(), "ic_key"), QStringList{QStringLiteral("301")});
    EXPECT_TRUE(form.commandAction(CustomerCommand::Edit)->isEnabled());
    TypeText(form.eMobile(), QStringLiteral("۰۰۰۰۰۰۰۰"));
    QTest::keyClick(form.eMobile(), Qt::Key_Return);
    EXPECT_EQ(form.mainQ().recordCount(), 0);
    for (CustomerCommand c : {CustomerCommand::Edit, CustomerCommand::Show, CustomerCommand::Purchases})
        EXPECT_FALSE(form.commandAction(c)->isEnabled());
    EXPECT_TRUE(form.commandAction(CustomerCommand::New)->isEnabled());
    form.close();
    EXPECT_EQ(Settings().showProformasCount(), 0);
}

// Tajrish works 09:00 to 21:00 and the clock says 21:01, so New is refused. The message is
// answered before it blocks run(), and the address book keeps its row count.
TEST_F(CustomerFormTest, NewCustomerOutsideWorkingHoursIsRefusedWithTheShopsHours) {
    FillCustomerSession(session, DemoUser::Tajrish);
    TInputCustomerForm form(*conn, session);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    form.setClock([] { return QTime(21, 1); });
    QString message;
    AnswerMessage(&message);
    const qint64 before = count("select count(*) from _AddressBook");
    form.run(CustomerCommand::New);
    EXPECT_EQ(message, QStringLiteral("ساعت کار فروشگاه از 09:00 تا 21:00 است."));
    EXPECT_EQ(count("select count(*) from _AddressBook"), before);
}

// The mobile filter is filled beforehand so the test can show that New clears it.
TEST_F(CustomerFormTest, NewCustomerFromTheListIsFoundByItsNameAfterwards) {
    TInputCustomerForm form(*conn, session);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    form.eMobile()->setText(QStringLiteral("0912"));
    QString done;
    WhenModal<TEnterCustomerForm>([&done](TEnterCustomerForm* dialog) {
        // The Vanak session gives the parent keys 3 and 200.
        EXPECT_EQ(dialog->csParentKey, 3);
        EXPECT_EQ(dialog->csICParentKey, 200);
        EXPECT_TRUE(dialog->saveButton()->isEnabled());  // a new entry is being inserted
        const std::pair<const char*, QString> typed[] = {
            {"ab_Name", QStringLiteral("نیما")},
            {"ab_SurnameFirm", QStringLiteral("کیانی")},
            {"ab_NationalId", QStringLiteral("0099887766")},
            {"ab_CellPhoneNum", QStringLiteral("09357778888")},
            {"ab_Address", QStringLiteral("ونک، کوچه سوم")},
        };
        for (const auto& [field, value] : typed) TypeText(dialog->editor(QLatin1String(field)), value);
        // The success message is modal, so its answer is registered inside the dialog's action,
        // before the click that raises it.
        AnswerMessage(&done);
        dialog->saveButton()->click();
    });
    form.run(CustomerCommand::New);
    EXPECT_EQ(done, QStringLiteral("مشتری جدید با موفقیت تعریف شد."));
    EXPECT_TRUE(form.eMobile()->text().isEmpty());
    // The expected name is spelled with other letter forms than the typed one, because it is read
    // back from the stored entry.
    EXPECT_EQ(form.eTitle()->text(), QStringLiteral("نيما كياني"));
    EXPECT_EQ(shown(form.mainGrid(), "mobile"), QStringList{QStringLiteral("09357778888")});
}

// With parent key 0 the creation fails. The test checks that the dialog stays open with the typed
// values, that save stays enabled, and that neither table gains a row.
TEST_F(CustomerFormTest, EntryRefusesEmptyFieldsAndKeepsTheTypedValuesWhenTheCreationFails) {
    const qint64 before = count("select (select count(*) from _AddressBook) + (select count(*) from _Dets)");
    TEnterCustomerForm dialog(*conn, session);
    dialog.csMode = 2;
    dialog.csParentKey = 0;  // no parent: the creation must fail
    dialog.csICParentKey = 200;
    QString message;
    WhenModal<TEnterCustomerForm>([&message](TEnterCustomerForm* d) {
        TypeText(d->editor(QStringLiteral("ab_Name")), QStringLiteral("رضا"));
        AnswerMessage(&message);
        d->saveButton()->click();
        // With only the name typed, the first save stops at the surname and moves the focus there.
        EXPECT_EQ(message, QStringLiteral("لطفا  نام خانوادگی را وارد کنید."));
        EXPECT_EQ(d->focusWidget(), d->editor(QStringLiteral("ab_SurnameFirm")));
        for (const char* f : {"ab_SurnameFirm", "ab_NationalId", "ab_CellPhoneNum", "ab_Address"})
            TypeText(d->editor(QLatin1String(f)), QStringLiteral("x'1"));
        AnswerMessage(&message);
        d->saveButton()->click();
        EXPECT_EQ(message, QStringLiteral("ایراد در ایجاد مشتری جدید، با راهبر سامانه تماس بگیرید."));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(static_cast<QLineEdit*>(d->editor(QStringLiteral("ab_Name")))->text(), QStringLiteral("رضا"));
        EXPECT_TRUE(d->saveButton()->isEnabled());  // "تائید" may try again
        d->exitButton()->click();
    });
    // Leaving through the exit button rejects the dialog and sets csModalresult to 2.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.csModalresult, 2);
    EXPECT_EQ(count("select (select count(*) from _AddressBook) + (select count(*) from _Dets)"), before);
}

TEST_F(CustomerFormTest, EntryShowsReadOnlyInViewModeAndSavesAKindChangeInEditMode) {
    // View: everything disabled, nothing to save, "بستن" answers Cancel.
    TEnterCustomerForm view(*conn, session);
    // csMode 1 with address-book key 3 opens the firm entry read-only.
    view.csMode = 1;
    view.csABKey = 3;
    WhenModal<TEnterCustomerForm>([](TEnterCustomerForm* d) {
        EXPECT_FALSE(d->mainPanel()->isEnabled());
        EXPECT_FALSE(d->saveButton()->isEnabled());
        EXPECT_FALSE(d->cancelButton()->isEnabled());
        EXPECT_EQ(d->cbType()->currentIndex(), 1);  // the firm C3
        EXPECT_EQ(static_cast<QLineEdit*>(d->editor(QStringLiteral("ab_NationalId2")))->text(),
                  QStringLiteral("10320765432"));
        d->exitButton()->click();
    });
    EXPECT_EQ(view.exec(), QDialog::Rejected);

    // Edit: choosing only the kind enables "تائید" and stores it, with the other two rows.
    TEnterCustomerForm edit(*conn, session);
    // Edit mode 4 on entry 2 starts with save disabled until something changes.
    edit.csMode = 4;
    edit.csABKey = 2;
    edit.csDetkey = 15;
    edit.csICKey = 302;
    WhenModal<TEnterCustomerForm>([](TEnterCustomerForm* d) {
        EXPECT_TRUE(d->mainPanel()->isEnabled());
        EXPECT_FALSE(d->saveButton()->isEnabled());
        d->cbType()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted by hand to make the form see a change.
        emit d->cbType()->activated(1);
        EXPECT_TRUE(d->saveButton()->isEnabled());
        d->saveButton()->click();
    });
    EXPECT_EQ(edit.exec(), QDialog::Accepted);
    EXPECT_EQ(edit.csModalresult, 1);
    EXPECT_EQ(count("select ab_IsFirm from _AddressBook where ab_key = 2"), 1);

    // An entry that is not there: nothing can be edited or saved.
    TEnterCustomerForm missing(*conn, session);
    // A key that does not exist loads no record, leaves everything disabled, and adds no row.
    missing.csMode = 4;
    missing.csABKey = 999999;
    WhenModal<TEnterCustomerForm>([](TEnterCustomerForm* d) {
        EXPECT_FALSE(d->recordLoaded());
        EXPECT_FALSE(d->mainPanel()->isEnabled());
        EXPECT_FALSE(d->saveButton()->isEnabled());
        d->reject();
    });
    missing.exec();
    EXPECT_EQ(count("select count(*) from _AddressBook where ab_key = 999999"), 0);
}

// Customer 30001 has proformas 10 and 4, and the second one is cancelled. Its flags cell shows the
// cancelled text in 0x800000, the footer sums the paid amount, and the setting is only read.
TEST_F(CustomerFormTest, PurchasesShowOneCustomersProformasWithCancelledOnesInMaroon) {
    Settings().setShowProformasCount(0);
    TcustomersInvoiceListForm dialog(*conn, session);
    dialog.customerCode = QStringLiteral("30001");
    WhenModal<TcustomersInvoiceListForm>([](TcustomersInvoiceListForm* d) {
        CustomerInvoiceList* list = d->list();
        EXPECT_EQ(list->rowLimitBox()->currentIndex(), 0);  // read from ShowProformasCount
        EXPECT_EQ(shown(list->mainGrid(), "pr_Num"), (QStringList{QStringLiteral("10"), QStringLiteral("4")}));
        const DatasetModel* m = list->mainGrid()->gridModel();
        const int flags = list->mainGrid()->columnIndexOfField(QStringLiteral("flags"));
        EXPECT_EQ(m->data(m->index(1, flags), Qt::DisplayRole).toString(), QStringLiteral("کنسل شده"));
        EXPECT_EQ(m->data(m->index(1, flags), Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0, 0));
        EXPECT_NE(m->data(m->index(0, flags), Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0, 0));
        EXPECT_EQ(m->footerText(list->mainGrid()->columnIndexOfField(QStringLiteral("sh_payamount"))),
                  QStringLiteral("125,000,000"));
        // A Persian-digit 4 in the number filter followed by Enter keeps proforma 4 alone.
        TypeText(list->eNum(), QStringLiteral("۴"));
        QTest::keyClick(list->eNum(), Qt::Key_Return);
        EXPECT_EQ(shown(list->mainGrid(), "pr_Num"), QStringList{QStringLiteral("4")});
        QString message;
        AnswerMessage(&message);
        list->command(QStringLiteral("DetailBtn"))->trigger();
        EXPECT_EQ(message, QStringLiteral("این عملیات هنوز در دسترس نیست."));
        list->command(QStringLiteral("ExitBtn"))->trigger();
    });
    dialog.exec();
    EXPECT_EQ(Settings().showProformasCount(), 0);  // read, never written
}

TEST_F(CustomerFormTest, NoteDialogSavesTheTypedNoteAndTheProformaListOpensItByFactory) {
    Settings().setShowProformasCount(0);
    // Every proforma of the demo, whatever its date.
    session.userForOwner().userBeginDate = QStringLiteral("1390/01/01");
    session.userForOwner().userEndDate = QStringLiteral("1420/12/29");
    session.constantsForOwner().serverToday = QStringLiteral("1420/12/29");
    TInputProformasForm proformas(*conn, session);
    proformas.setAttribute(Qt::WA_DeleteOnClose, false);
    proformas.resize(1200, 500);
    proformas.show();
    ASSERT_TRUE(proformas.mainQ().locate(QStringLiteral("pr_Key"), 9))
        << proformas.mainQ().recordCount() << proformas.mainQ().sqlText().toStdString();
    qint64 asked = 0;
    // The viewer is injected, so triggering CustomerInfo only records the key it was given.
    proformas.setCustomerInfoViewer([&asked](qint64 prKey) { asked = prKey; });
    proformas.commandAction(ProformaCommand::CustomerInfo)->trigger();
    EXPECT_EQ(asked, 9);

    // The note editor is injected too: it opens the real note dialog, and the typed note, quotes
    // included, must be stored in pr_DeliveryAddr.
    proformas.setCustomerNoteEditor(
        [this, &proformas](qint64 prKey) { return EditCustomerNote(*conn, prKey, &proformas); });
    WhenModal<TEditCustomerNoteForm>([](TEditCustomerNoteForm* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("فرم ویرایش یادداشت مشتری"));
        EXPECT_FALSE(d->saveButton()->isEnabled());
        TypeText(d->noteEdit(), QStringLiteral("تماس قبل از 'ارسال'"));
        EXPECT_TRUE(d->saveButton()->isEnabled());
        d->saveButton()->click();
    });
    proformas.commandAction(ProformaCommand::CustomerNote)->trigger();
    EXPECT_EQ(text("select pr_DeliveryAddr from _Proformas where pr_key = 9"), "تماس قبل از 'ارسال'");
    // After the refresh that follows the save, the cursor is back on proforma 9.
    EXPECT_EQ(proformas.mainQ().field(QStringLiteral("pr_Key")).asInt(), 9);  // back on the row after the refresh
}

TEST_F(CustomerFormTest, SearchKeysFiltersAndResults) {
    TSearchCustomerForm* search = CreateSearchCustomerForm(*conn, session, nullptr);
    ASSERT_EQ(&TSearchCustomerForm::instance(), search);
    // csKey is set to 77 before exec() to prove that showing the form resets it to 0.
    search->csKey = 77;
    WhenModal<TSearchCustomerForm>([](TSearchCustomerForm* d) {
        EXPECT_EQ(d->csKey, 0);
        EXPECT_FALSE(d->mainQ().isOpen());
        EXPECT_EQ(QApplication::focusWidget(), d->eTitle());
        TypeText(d->eTitle(), QStringLiteral("احمدی"));
        QTest::keyClick(d->eTitle(), Qt::Key_Return);
        ASSERT_EQ(d->mainQ().recordCount(), 1);
        // Down in the title moves the focus to the grid, and Enter there chooses the row, which
        // accepts the dialog and copies the row's values into the cs* fields.
        QTest::keyClick(d->eTitle(), Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), d->mainGrid());
        QTest::keyClick(d->mainGrid(), Qt::Key_Return);
    });
    ASSERT_EQ(search->exec(), QDialog::Accepted);
    EXPECT_EQ(search->csKey, 302);
    EXPECT_EQ(search->csCustGroupKey, 1);
    EXPECT_EQ(search->csDetCode, QStringLiteral("10020002"));
    EXPECT_EQ(search->csMobile, QStringLiteral("09132345678"));

    // Shown again: filters empty; online search runs on typing; Escape cancels with empty results.
    WhenModal<TSearchCustomerForm>([](TSearchCustomerForm* d) {
        EXPECT_TRUE(d->eTitle()->text().isEmpty());
        // With online search on, each typed digit searches; the Persian digits 09121 leave only
        // customer 301.
        d->cbOnlineSearch()->setChecked(true);
        TypeText(d->eMobile(), QStringLiteral("۰۹۱۲۱"));
        EXPECT_EQ(shown(d->mainGrid(), "ic_key"), QStringList{QStringLiteral("301")});
        QTest::keyClick(d->eMobile(), Qt::Key_Escape);
    });
    EXPECT_EQ(search->exec(), QDialog::Rejected);
    EXPECT_EQ(search->csKey, 0);
    // Deleting the form also clears g_instance through its destructor.
    delete search;
}

}  // namespace
