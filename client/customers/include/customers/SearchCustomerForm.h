#pragma once

#include "customers/CustomerSearchLogic.h"
#include "dialogs/SearchDialog.h"

class QAction;
class QCheckBox;
class QLineEdit;
class Session;

// TSearchCustomerForm "فرم جستجوی مشتریان": the proforma entry picks its customer here; new customers can be
// defined and edited from it. One instance lives for the whole run. exec() == Accepted only when a row was
// chosen; the results are then in the cs fields.
class TSearchCustomerForm : public SearchDialog {
    Q_OBJECT
public:
    TSearchCustomerForm(Connection& connection, const Session& session, QWidget* parent = nullptr);
    ~TSearchCustomerForm() override;

    // The one instance of the process (made by CreateSearchCustomerForm).
    static TSearchCustomerForm& instance();

    qint64 csKey = 0;                                 // ic_key           (results; reset to 0 / "" on every show)
    qint64 csCustGroupKey = 0;                        // ic_SalesCalcGroupKey, 0 for NULL
    QString csTitle, csMobile, csDetCode, csAddress;  // ic_name, mobile, det_Code, address

    QLineEdit* eCode() const { return m_eCode; }
    QLineEdit* eTitle() const { return m_eTitle; }
    QLineEdit* eMobile() const { return m_eMobile; }
    QCheckBox* cbOnlineSearch() const { return m_online; }
    QAction* newAction() const { return m_newAction; }
    QAction* editAction() const { return m_editAction; }

    CustomerSearchFilters filters() const;
    void search() override;
    void choose() override;

    void newCustomer();
    void editCustomer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const Session& m_session;
    CustomerSearchLogic m_logic;
    QLineEdit* m_eCode;
    QLineEdit* m_eTitle;
    QLineEdit* m_eMobile;
    QCheckBox* m_online;
    QAction* m_newAction;
    QAction* m_editAction;
    bool m_resetting = false;
};

// Makes the process's customer search (the main window calls it once at start-up) and returns it.
TSearchCustomerForm* CreateSearchCustomerForm(Connection& connection, const Session& session, QWidget* mainWindow);
