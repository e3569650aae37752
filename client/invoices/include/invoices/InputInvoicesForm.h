#pragma once

#include "grid/GridColumn.h"
#include "grid/ListWindow.h"
#include "invoices/InvoiceListLogic.h"
#include "invoices/TaxLogic.h"

#include <QHash>

#include <functional>

class CheckedComboBox;
class Session;
class Settings;
class SolarDateEdit;
class TTaxpayerForm;
class QLineEdit;

// The sales invoice list "ليست فاکتورهای فروش": invoices of the shops, their VAT, the taxpayer-system rows and
// tracking numbers. The main window shows it in its MDI area (one per caption); it is freed when closed.
class TInputInvoicesForm : public ListWindow {
    Q_OBJECT
public:
    TInputInvoicesForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent = nullptr);

    static QString caption() { return QStringLiteral("ليست فاکتورهای فروش"); }
    static QString loadingMessage() { return QStringLiteral("درحال بارگذاري اطلاعات پيش فاکتورها مي باشد."); }

    void refreshList() override;
    void setDefaultFilters() override;

    InvoiceFilters filters() const;
    const InvoiceListLogic& logic() const { return m_logic; }
    QAction* commandAction(InvoiceCommand command) const { return m_actions.value(int(command)); }
    void run(InvoiceCommand command);

    // The override flag of the VAT calculation (Ctrl+Shift+F3).
    bool accessAll() const { return m_accessAll; }

    QLineEdit* eArtkey() const { return m_eArtkey; }
    QLineEdit* eNum() const { return m_eNum; }
    QLineEdit* eTitle() const { return m_eTitle; }
    CheckedComboBox* cbDept() const { return m_cbDept; }
    CheckedComboBox* cbFlags() const { return m_cbFlags; }
    CheckedComboBox* cbState() const { return m_cbState; }
    SolarDateEdit* bDate() const { return m_bDate; }
    SolarDateEdit* eDate() const { return m_eDate; }

    // The customer dialog lives in another subsystem; the main window hands it over. It gets the address-book,
    // detail and centre keys of the invoice's customer (edit mode). Until it is set the command says the
    // operation is not available.
    void setCustomerEditor(std::function<void(qint64 abKey, qint64 detKey, qint64 icKey)> editor) {
        m_customerEditor = std::move(editor);
    }
    // The taxpayer window of the run; without one the list makes its own.
    void setTaxpayerForm(TTaxpayerForm* form) { m_taxpayer = form; }

    // The keys of the taxpayer rows: the marked invoices' sart_Key, else the current one's.
    QString taxpayerCondition() const;

protected:
    void firstShow() override;
    void aroundRefresh() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void buildCommands();
    // Marks the current row when none is marked; the marked dataset rows in marking order.
    QList<int> markedOrCurrent();
    void unmarkAll();
    void unmarkCurrent();  // "No" to a command's question
    void calculateTax();
    void acceptTax();
    void fetchTrackingNumbers();
    void editTrackingNumber();
    void showTaxpayerRows();
    void showItems();
    void showCustomer();
    void exportList();

    Connection& m_conn;
    const Session& m_session;
    Settings& m_settings;
    InvoiceListLogic m_logic;
    TaxLogic m_tax;
    QHash<int, QAction*> m_actions;
    bool m_accessAll = false;
    bool m_running = false;  // a tax command is running: another activation is ignored

    QLineEdit* m_eArtkey;
    QLineEdit* m_eNum;
    QLineEdit* m_eTitle;
    CheckedComboBox* m_cbDept;
    CheckedComboBox* m_cbFlags;
    CheckedComboBox* m_cbState;
    SolarDateEdit* m_bDate;
    SolarDateEdit* m_eDate;
    std::function<void(qint64, qint64, qint64)> m_customerEditor;
    TTaxpayerForm* m_taxpayer = nullptr;
};

// The invoice list's columns, in grid order.
QList<GridColumn> InvoiceListColumns();
