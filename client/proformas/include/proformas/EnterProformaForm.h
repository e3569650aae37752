#pragma once

#include "grid/EntryDialog.h"
#include "proformas/ProformaEntryLogic.h"

#include <QPointer>

#include <functional>
#include <optional>

class ButtonEdit;
class DataGrid;
class DataModule;
class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TEnterDiscountForm;
class TSearchMatForm;
class ValComboBox;

// The customer chosen in the customer search (another subsystem's dialog, reached through a function the main
// window hands over).
struct ProformaCustomerChoice {
    qint64 key = 0;  // ic_key
    QString detCode;
    QString title;
    QString mobile;
    QString address;
    qint64 custGroupKey = 0;
};
// Runs the customer search; the chosen customer, or nullopt when the search was closed without a choice.
using CustomerSearchRunner = std::function<std::optional<ProformaCustomerChoice>(QWidget* parent)>;
// Runs the payments dialog of a proforma; true when it changed anything.
using ProformaPaymentsRunner =
    std::function<bool(qint64 prKey, int mode, qint64 dept, qint64 artDept, int payType, QWidget* parent)>;

// TEnterProformaForm "فرم ثبت و ویرایش پیش فاکتور": the header of a proforma (new, edit or view) and its goods
// lines. The opener sets csID and csMode and shows it modally; "تائید" saves the header and the dialog stays
// open for the lines; "بستن" closes it with csModalresult and the opener reads csID (the new key after a new
// proforma was saved).
class TEnterProformaForm : public EntryDialog {
    Q_OBJECT
public:
    TEnterProformaForm(Connection& connection, const Session& session, QWidget* parent = nullptr);
    ~TEnterProformaForm() override;

    qint64 csID = 0;
    int csMode = 4;         // 1 view, 2 new, 4 edit
    int csModalresult = 2;  // the result "بستن" closes with; 2 on every show

    // The customer search and the payments dialog; until given, their commands say the operation is not
    // available.
    void setCustomerSearch(CustomerSearchRunner search) { m_customerSearch = std::move(search); }
    void setPaymentsDialog(ProformaPaymentsRunner payments) { m_payments = std::move(payments); }

    ProformaEntryLogic& logic() { return m_logic; }
    // Whether the header or its lines were written since the dialog was shown.
    bool changed() const { return m_changed; }

    QLineEdit* DBEdit1;  // pr_Num
    QLineEdit* eDate;
    ButtonEdit* eCustCode;
    QLineEdit* DBEdit2;  // customer name
    QLineEdit* DBEdit3;  // mobile
    QLineEdit* DBEdit4;  // address
    QPlainTextEdit* eNote;
    ValComboBox* cbDept;
    ValComboBox* cbCenter;
    ValComboBox* cbKind;
    ValComboBox* cbDelivery;
    ValComboBox* cdPay;
    DataGrid* DtlGrid;
    QPushButton* ActionBtn;
    QPushButton* ExitBtn;
    QMenu* PopupMenu1;
    QAction* N1;  // new line
    QAction* N2;  // edit line
    QAction* N3;  // delete line
    QAction* N5;  // payments
    QAction* N7;  // Alt+X
    QWidget* headerPanel() const { return m_header; }

    // The commands, as the keys, buttons and menu run them (public for tests).
    void findCustomerByCode();
    void searchCustomer();
    void clearCustomer();
    void newLine();
    void editLine();
    void deleteLine();
    void payments();
    void closeDialog();

    void reject() override;
    void done(int result) override;

protected:
    void loadRecord() override;
    void newRecord() override;
    bool save() override;
    void cancelEdit() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCustomer();
    void updateCommands();
    void termsChanged(TermsQuestion question);
    void openLine(bool newLine);
    QAction* commandForKey(const QKeyEvent* key) const;
    TSearchMatForm* goodsSearch();
    TEnterDiscountForm* discountDialog();

    const Session& m_session;
    ProformaEntryLogic m_logic;
    QWidget* m_header;
    CustomerSearchRunner m_customerSearch;
    ProformaPaymentsRunner m_payments;
    QPointer<TSearchMatForm> m_goodsSearch;
    QPointer<TEnterDiscountForm> m_discount;
    bool m_listsFilled = false;
    bool m_changed = false;
};

// Opens the entry dialog modally over `parent` for proforma `prKey` in `mode` (1 view, 4 edit) - for windows of
// other subsystems that show a proforma. The server date is fetched first when the proforma may be changed.
// True when the proforma or its lines were written.
bool RunEnterProformaForm(Connection& connection, const Session& session, DataModule* dm, qint64 prKey, int mode,
                          QWidget* parent);
