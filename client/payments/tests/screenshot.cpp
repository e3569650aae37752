// Renders the payment windows over the demo data into PNGs in the folder given (default: current).
#include "PaySession.h"
#include "dbtest/GatewayFixture.h"

#include "gwtest/GatewayProcess.h"
#include "grid/DataGrid.h"
#include "grid/NumericEdit.h"
#include "payments/AccountListForms.h"
#include "payments/PaymentEntryForms.h"
#include "payments/ProformaPaymentsForms.h"
#include "core/Settings.h"
#include "grid/Combos.h"

#include <QFrame>
#include <QMenu>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QTest>

// Exits with 1 if any picture failed to save and 0 otherwise. Every window is still rendered after
// a failure.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // One font is set for every widget, so the pictures do not depend on the system default.
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // The gateway process is started first, and the demo connection is opened through it.
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillShopSession(session);
    bool ok = true;
    // processEvents() lets pending layout and paint events run before grab(). The save call comes
    // first in the &&, so every picture is attempted even after an earlier failure.
    auto save = [&](QWidget& w, const char* name) {
        app.processEvents();
        ok = w.grab().save(out.filePath(QLatin1String(name))) && ok;
    };

    {
        std::unique_ptr<InputChequeOwnerForm> f(CreateInputChequeOwnerForm(conn, false, nullptr));
        f->show();
        save(*f, "cheque_owners.png");
    }
    {
        std::unique_ptr<EnterBranchPosForm> f(CreateEnterBranchPosForm(conn, 2, nullptr));
        f->show();
        save(*f, "shop_accounts.png");
    }
    {
        std::unique_ptr<PaymentEntryForm> f(CreateEnterCustomerPayForm(conn, session, DemoToday, nullptr));
        f->logic().csprKey = 9;
        f->logic().csNum = 1;
        f->logic().csMode = 4;
        f->logic().csDept = 2;
        f->show();
        save(*f, "payment_entry.png");
    }
    {
        std::unique_ptr<PaymentEntryForm> f(CreateEnterAdvCustomerPayForm(conn, session, DemoToday, {}, nullptr));
        f->logic().csMode = 2;
        f->show();
        // The fields are driven through QTest as a user would: the number 11 is confirmed with
        // Return, then the amount field's selected text is replaced by typing.
        QTest::keyClicks(f->eNum, QStringLiteral("11"));
        QTest::keyClick(f->eNum, Qt::Key_Return);
        f->eAmount->setFocus();
        f->eAmount->selectAll();
        QTest::keyClicks(f->eAmount, QStringLiteral("2500000"));
        f->eDesc->setFocus();
        save(*f, "advance_payment.png");
    }
    {
        // Proforma 11 is overpaid: both panels open over its payments.
        TEnterPayForm f(conn, session);
        f.logic().csprKey = 11;
        f.logic().csCustKey = 302;
        f.logic().csAmount = -4500000;
        f.logic().csCanEdit = true;
        f.logic().csDept = 2;
        f.show();
        // Both panels are shown for the first picture and hidden again before the menu picture.
        f.ArtkeyPanel->show();
        f.SendPayPanel->show();
        f.eSendAmount->setValue(1500000);
        save(f, "proforma_payments.png");
        f.ArtkeyPanel->hide();
        f.SendPayPanel->hide();
        // The menu pops up near the window's top-right corner and is grabbed as a widget of its
        // own.
        f.commandMenu()->popup(f.mapToGlobal(QPoint(f.width() - 40, 40)));
        app.processEvents();
        save(*f.commandMenu(), "proforma_payments_menu.png");
        f.commandMenu()->hide();
    }
    {
        Settings settings;
        TInputPayCustomerForm* list = CreateInputPayCustomerForm(conn, session, settings);
        // Widened so that the list's many columns fit in the picture.
        list->resize(1400, 600);
        list->show();
        save(*list, "payment_list.png");
        list->commandMenu()->popup(list->mapToGlobal(QPoint(list->width() - 40, 40)));
        app.processEvents();
        save(*list->commandMenu(), "payment_list_menu.png");
        list->commandMenu()->hide();
        // The same window is grabbed a third time with its filter panel open.
        list->showFilterPanel();
        save(*list, "payment_list_filters.png");
        list->close();
    }
    return ok ? 0 : 1;
}
