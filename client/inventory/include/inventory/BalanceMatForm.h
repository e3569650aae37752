#pragma once

#include "grid/ListWindow.h"
#include "inventory/BalanceMatLogic.h"

class CheckedComboBox;
class Session;
class Settings;
class QLineEdit;
class QPushButton;

// "گزارش موجودی کالاها": firm, reserved and total balance of every sellable good in the chosen stores. Nothing
// is read until the user asks; the rows are sorted locally by a title click. The main window shows it in its
// MDI area under tabCaption(); it is freed when closed.
class TBalanceMatForm : public ListWindow {
    Q_OBJECT
public:
    TBalanceMatForm(Connection& connection, const Session& session, QWidget* parent = nullptr);
    TBalanceMatForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent = nullptr);

    static QString caption() { return QStringLiteral("گزارش موجودی کالاها"); }
    // The tab caption keeps the Arabic yeh of the menu's tab.
    static QString tabCaption() { return QStringLiteral("گزارش موجودي کالاها"); }

    // BuildBalanceList: asks first when no store is ticked; an open error is shown in the error box.
    void refreshList() override;

    BalanceFilters filters() const;
    const BalanceMatLogic& logic() const { return m_logic; }

    QLineEdit* eCode() const { return m_eCode; }
    QLineEdit* eTitle() const { return m_eTitle; }
    CheckedComboBox* cbStocks() const { return m_cbStocks; }
    CheckedComboBox* cbShow() const { return m_cbShow; }
    QPushButton* listBtn() const { return m_listBtn; }

protected:
    void firstShow() override;

private:
    void build();

    Connection& m_conn;
    const Session& m_session;
    BalanceMatLogic m_logic;
    QLineEdit* m_eCode;
    QLineEdit* m_eTitle;
    CheckedComboBox* m_cbStocks;
    CheckedComboBox* m_cbShow;
    QPushButton* m_listBtn;
};

// For the main window: a new stock report, to be shown under TBalanceMatForm::tabCaption().
QWidget* CreateBalanceMatForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent);
