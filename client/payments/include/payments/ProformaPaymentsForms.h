#pragma once

#include "grid/ListWindow.h"
#include "payments/PaymentEntryForms.h"
#include "payments/PaymentListLogic.h"
#include "payments/ProformaPaymentsLogic.h"
#include "report/XlsxExport.h"

#include <QDialog>
#include <QHash>

#include <functional>

class CheckedComboBox;
class DataGrid;
class DataModule;
class NumericEdit;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class Settings;
class SolarDateEdit;
class ValComboBox;

// Dialogs of other subsystems, handed over by the main window. Until one is set its command says
// "این عملیات هنوز در دسترس نیست.".
using VoucherViewer = std::function<void(qint64 artKey, QWidget* parent)>;   // TShowArtsForm
using ProformaViewer = std::function<void(qint64 prKey, QWidget* parent)>;   // the proforma entry, view mode
using ProformaPrinter = std::function<void(qint64 prKey, QWidget* parent)>;  // the proforma print

// Runs one write command at a time: a second activation while one runs (or a click delivered after its
// request) is ignored.
class OneShot {
public:
    template <typename F>
    void run(F&& f) {
        if (m_running) return;
        m_running = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_running};
        f();
    }
    bool running() const { return m_running; }

private:
    bool m_running = false;
};

// TEnterPayForm "فرم ثبت و ویرایش پرداختی های مشتریان": the payments of one proforma, their vouchers and the
// surplus transfer. The opener sets the cs fields of logic(), shows it modally and reads csEdited after.
class TEnterPayForm : public QDialog {
    Q_OBJECT
public:
    using Command = ProformaPaymentsLogic::Command;

    TEnterPayForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    ProformaPaymentsLogic& logic() { return m_logic; }
    DataGrid* mainGrid() const { return m_grid; }
    QMenu* commandMenu() const { return m_menu; }
    QAction* command(Command c) const { return m_actions.value(int(c)); }
    void setVoucherViewer(VoucherViewer viewer) { m_showArts = std::move(viewer); }
    // The server's day for the payment entry dialog (the data module's Get_TodayDate).
    void setTodayReader(std::function<QString()> reader) { m_today = std::move(reader); }
    void updateCommands();
    void run(Command c);

    QFrame* ArtkeyPanel;
    NumericEdit* eArtkey;
    QPushButton* ArtkeyOkBtn;
    QFrame* SendPayPanel;
    ValComboBox* cbSendPay;
    NumericEdit* eSendAmount;
    QPushButton* SendPayOkBtn;

    void confirmArtkey();
    void confirmSendPay();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openEntry(int refund, qint64 num, int payType, int mode);
    void tell(const PaymentCommandResult& r);

    Connection& m_conn;
    const Session& m_session;
    ProformaPaymentsLogic m_logic;
    DataGrid* m_grid;
    QMenu* m_menu;
    QHash<int, QAction*> m_actions;
    VoucherViewer m_showArts;
    std::function<QString()> m_today;
    OneShot m_once;
};

// TInputPayCustomerForm "لیست واریزی های مشتریان": payments of every proforma of the user's shops.
class TInputPayCustomerForm : public ListWindow {
    Q_OBJECT
public:
    using Command = PaymentListLogic::Command;

    TInputPayCustomerForm(Connection& connection, const Session& session, Settings& settings,
                          QWidget* parent = nullptr);

    static QString caption() { return PaymentListLogic::caption(); }

    void refreshList() override;
    void setDefaultFilters() override;
    PaymentListFilters filters() const;
    PaymentListLogic& logic() { return m_logic; }
    QAction* commandAction(Command c) const { return m_actions.value(int(c)); }
    void run(Command c);

    void setVoucherViewer(VoucherViewer viewer) { m_showArts = std::move(viewer); }
    void setProformaViewer(ProformaViewer viewer) { m_showProforma = std::move(viewer); }
    void setProformaPrinter(ProformaPrinter printer) { m_print = std::move(printer); }
    void setProformaSearch(ProformaSearchFactory search) { m_search = std::move(search); }
    void setTodayReader(std::function<QString()> reader) { m_today = std::move(reader); }

    CheckedComboBox* cbDept;
    QComboBox* cbPayType;
    SolarDateEdit* BDate;
    SolarDateEdit* EDate;
    QLineEdit* eNum;
    QLineEdit* eTitle;
    QCheckBox* cbNoArts;
    CheckedComboBox* cbFlags;
    QFrame* ArtkeyPanel;
    SolarDateEdit* eArtDate;
    QPushButton* ArtDateOkBtn;

    void confirmDate();
    void exportList();
    // What "انتقال به اکسل" writes: the grid's columns, amounts as numbers, the amount's sum as footer.
    QList<report::ExportColumn> exportColumns() const;

protected:
    void firstShow() override;
    void updateCommands() override;

private:
    void openEntry(int mode, int refund, bool useRow);
    void afterWrite(const PaymentRow& row, bool ok, const QString& message);
    void rereadKeeping(const PaymentRow& row);

    Connection& m_conn;
    const Session& m_session;
    PaymentListLogic m_logic;
    QHash<int, QAction*> m_actions;
    QMenu* m_dateMenu;
    VoucherViewer m_showArts;
    ProformaViewer m_showProforma;
    ProformaPrinter m_print;
    ProformaSearchFactory m_search;
    std::function<QString()> m_today;
    OneShot m_once;
};

// The proforma list's payments command: reads the proforma's customer, remainder, state and date, refreshes
// the server's date (with a data module), shows TEnterPayForm and answers csEdited.
bool RunEnterPayForm(Connection& connection, const Session& session, DataModule* dm, qint64 prKey, int mode,
                     qint64 dept, qint64 artDept, int payType, QWidget* parent, VoucherViewer voucherViewer = {});
// The proforma entry dialog's payments command: only the entry dialog's fields, so "جدید" and the surplus
// transfer stay off.
bool RunEnterPayFormFromEntry(Connection& connection, const Session& session, DataModule* dm, qint64 prKey, int mode,
                              qint64 dept, qint64 artDept, int payType, QWidget* parent,
                              VoucherViewer voucherViewer = {});

// For the main window: a new payment list, shown in its MDI area under TInputPayCustomerForm::caption().
TInputPayCustomerForm* CreateInputPayCustomerForm(Connection& connection, const Session& session, Settings& settings,
                                                  QWidget* parent = nullptr);
