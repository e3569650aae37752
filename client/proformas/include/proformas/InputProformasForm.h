#pragma once

#include "grid/GridColumn.h"
#include "grid/ListWindow.h"
#include "proformas/EnterProformaForm.h"
#include "proformas/ProformaListLogic.h"

#include <QHash>
#include <QPointer>

#include <functional>

#include "sms/Sms.h"

class CheckedComboBox;
class DataModule;
class NumericEdit;
class Session;
class Settings;
class SolarDateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The proforma list "لیست پیش فاکتور": the shop's main working window. The main window shows it in its MDI
// area (one per caption); it is freed when closed.
class TInputProformasForm : public ListWindow {
    Q_OBJECT
public:
    TInputProformasForm(Connection& connection, const Session& session, QWidget* parent = nullptr);
    TInputProformasForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent = nullptr);

    static QString caption() { return QStringLiteral("ليست پيش فاکتور"); }
    static QString loadingMessage() { return QStringLiteral("درحال بارگذاري اطلاعات پيش فاکتورها مي باشد."); }

    void refreshList() override;
    void setDefaultFilters() override;

    // The filters as the controls hold them.
    ProformaFilters filters() const;
    const ProformaListLogic& logic() const { return m_logic; }
    QAction* commandAction(ProformaCommand command) const { return m_actions.value(int(command)); }

    QLineEdit* eNum() const { return m_eNum; }
    QLineEdit* eTitle() const { return m_eTitle; }
    QLineEdit* eCode() const { return m_eCode; }
    CheckedComboBox* cbDept() const { return m_cbDept; }
    QComboBox* cbFlags() const { return m_cbFlags; }
    QComboBox* cbPayType() const { return m_cbPayType; }
    SolarDateEdit* bDate() const { return m_bDate; }
    SolarDateEdit* eDate() const { return m_eDate; }
    QCheckBox* cbRemAmount() const { return m_cbRemAmount; }
    QCheckBox* cbReject() const { return m_cbReject; }

    // The customer dialogs live in another subsystem; the main window hands them over. The note editor gets
    // the proforma key and answers whether the note was saved; the customer details get the proforma key.
    // Until they are set the two commands say the operation is not available.
    void setCustomerNoteEditor(std::function<bool(qint64 prKey)> editor) { m_editNote = std::move(editor); }
    void setCustomerInfoViewer(std::function<void(qint64 prKey)> viewer) { m_showCustomer = std::move(viewer); }
    // The data module (server date, work hours, the warehouse request marking) and the SMS account of the
    // print messages; the main window hands both over. Without a data module the commands that need it say
    // the operation is not available.
    void setDataModule(DataModule* dm) { m_dm = dm; }
    void setSmsAccount(const SmsAccount& account) { m_sms = account; }
    // The customer search of the entry dialog and the payments dialog of a proforma ("N4" here, "N5" in the
    // entry dialog); until given, their commands say the operation is not available.
    void setCustomerSearch(CustomerSearchRunner search);
    void setPaymentsDialog(ProformaPaymentsRunner payments);
    // The payments dialog as the entry dialog opens it (its own contract); the list's one when not set.
    void setEntryPaymentsDialog(ProformaPaymentsRunner payments);
    // The entry dialog the list opens for New, Edit and View (made on first use, kept with the window).
    TEnterProformaForm* entryForm();
    NumericEdit* bFee() const { return m_bFee; }
    NumericEdit* eFee() const { return m_eFee; }

protected:
    void firstShow() override;
    void aroundRefresh() override;

private:
    void build();
    void buildColumns();
    void buildCommands();
    void run(ProformaCommand command);
    // The state, print and design commands (InputProformasStates.cpp).
    void runStateCommand(ProformaCommand command);
    void finalSettlement(qint64 key);
    // Refreshes the list, returns to the current row and enables the commands for it again.
    void refreshInPlace();
    void filterByCustomer();
    void openEntry(ProformaCommand command);
    void openPayments();

    Connection& m_conn;
    const Session& m_session;
    ProformaListLogic m_logic;
    QHash<int, QAction*> m_actions;

    QLineEdit* m_eNum;
    QLineEdit* m_eTitle;
    QLineEdit* m_eCode;
    CheckedComboBox* m_cbDept;
    QComboBox* m_cbFlags;
    QComboBox* m_cbPayType;
    SolarDateEdit* m_bDate;
    SolarDateEdit* m_eDate;
    QCheckBox* m_cbRemAmount;
    QCheckBox* m_cbReject;
    NumericEdit* m_bFee;
    NumericEdit* m_eFee;
    std::function<bool(qint64)> m_editNote;
    std::function<void(qint64)> m_showCustomer;
    DataModule* m_dm = nullptr;
    SmsAccount m_sms;
    CustomerSearchRunner m_customerSearch;
    ProformaPaymentsRunner m_payments;
    ProformaPaymentsRunner m_entryPayments;
    QPointer<TEnterProformaForm> m_entry;
};

// The proforma columns of the list (the customer's purchases show the same ones).
QList<GridColumn> ProformaListColumns();

// For the main window: a new proforma list, to be shown in its MDI area under TInputProformasForm::caption().
QWidget* CreateInputProformasForm(Connection& connection, const Session& session, QWidget* parent);
QWidget* CreateInputProformasForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent);
