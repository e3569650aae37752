#pragma once

#include "customers/CustomerListLogic.h"
#include "grid/ListWindow.h"

#include <QHash>
#include <QTime>

#include <functional>

class QLineEdit;

// The customer list "ليست مشتريان" (menu N2001): find customers by mobile or name, create and edit them
// through the entry dialog, open a customer's purchases. The main window shows it in its MDI area.
class TInputCustomerForm : public ListWindow {
    Q_OBJECT
public:
    TInputCustomerForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    static QString caption() { return CustomerListLogic::caption(); }

    void refreshList() override;

    CustomerListFilters filters() const;
    const CustomerListLogic& logic() const { return m_logic; }
    QAction* commandAction(CustomerCommand command) const { return m_actions.value(int(command)); }
    void run(CustomerCommand command);

    QLineEdit* eMobile() const { return m_eMobile; }
    QLineEdit* eTitle() const { return m_eTitle; }

    // The workstation's clock for the working-hours check (tests set their own).
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }

protected:
    void updateCommands() override;
    void firstShow() override;

private:
    void newCustomer();
    void openCustomer(int mode);
    void purchases();
    void exportList();

    Connection& m_conn;
    const Session& m_session;
    CustomerListLogic m_logic;
    QHash<int, QAction*> m_actions;
    QLineEdit* m_eMobile;
    QLineEdit* m_eTitle;
    std::function<QTime()> m_clock = [] { return QTime::currentTime(); };
};

// For the main window: a new customer list, to be shown in its MDI area under TInputCustomerForm::caption().
QWidget* CreateInputCustomerForm(Connection& connection, const Session& session, QWidget* parent);
