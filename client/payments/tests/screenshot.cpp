// Renders the four payment windows over the demo data into PNGs in the folder given (default: current).
#include "PaySession.h"
#include "dbtest/GatewayFixture.h"

#include "gwtest/GatewayProcess.h"
#include "grid/DataGrid.h"
#include "grid/NumericEdit.h"
#include "payments/AccountListForms.h"
#include "payments/PaymentEntryForms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QTest>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillShopSession(session);
    bool ok = true;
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
        f->logic().csNum = 2;
        f->logic().csMode = 4;
        f->logic().csDept = 2;
        f->show();
        save(*f, "payment_entry.png");
    }
    {
        std::unique_ptr<PaymentEntryForm> f(CreateEnterAdvCustomerPayForm(conn, session, DemoToday, {}, nullptr));
        f->logic().csMode = 2;
        f->show();
        QTest::keyClicks(f->eNum, QStringLiteral("11"));
        QTest::keyClick(f->eNum, Qt::Key_Return);
        f->eAmount->setFocus();
        f->eAmount->selectAll();
        QTest::keyClicks(f->eAmount, QStringLiteral("2500000"));
        f->eDesc->setFocus();
        save(*f, "advance_payment.png");
    }
    return ok ? 0 : 1;
}
