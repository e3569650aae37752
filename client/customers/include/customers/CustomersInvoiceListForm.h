#pragma once

#include "customers/CustomerInvoicesLogic.h"
#include "grid/ListWindow.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class Session;

// The list inside the purchases window: the row limit, eNum, the proforma columns and three commands.
class CustomerInvoiceList : public ListWindow {
    Q_OBJECT
public:
    CustomerInvoiceList(Connection& connection, QWidget* parent = nullptr);

    QString customerCode;

    void refreshList() override;
    CustomerInvoiceFilters filters() const;
    QLineEdit* eNum() const { return m_eNum; }

signals:
    void detailsRequested(qint64 prKey);
    void closeRequested();

protected:
    void firstShow() override;
    void updateCommands() override;

private:
    QLineEdit* m_eNum;
};

// TcustomersInvoiceListForm "لیست خریدهای مشتری": the proformas of one customer, modal.
class TcustomersInvoiceListForm : public QDialog {
    Q_OBJECT
public:
    TcustomersInvoiceListForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    // ic_Code of the customer, set before exec().
    QString customerCode;

    CustomerInvoiceList* list() const { return m_list; }

    // The proforma entry dialog in view mode, handed over once by whoever has it; until then "جزئیات" says
    // the operation is not available.
    using ProformaViewer = std::function<void(qint64 prKey, QWidget* parent)>;
    static void setProformaViewer(ProformaViewer viewer);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CustomerInvoiceList* m_list;
};
