#pragma once

#include "payments/PaymentEntryLogic.h"

#include <QDialog>

#include <functional>
#include <optional>

class FieldBinding;
class NumericEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SolarDateEdit;
class ValComboBox;

// The proforma search of the proforma windows, handed over by the main window: shows it modally over the
// parent and returns the chosen proforma's key, nothing when cancelled.
using ProformaSearchFactory = std::function<std::optional<qint64>(QWidget* parent)>;

// Both payment entry dialogs: the payment's editors over the logic's record, "ذخیره" and "صرفنظر".
// TEnterAdvCustomerPayForm adds the proforma panel on top.
class PaymentEntryForm : public QDialog {
    Q_OBJECT
public:
    PaymentEntryForm(PaymentEntryLogic::Kind kind, Connection& connection, const Session& session,
                     std::function<QString()> todayReader, QWidget* parent = nullptr);

    PaymentEntryLogic& logic() { return m_logic; }
    static QString notAvailableMessage() { return QStringLiteral("این عملیات هنوز در دسترس نیست."); }
    void setProformaSearch(ProformaSearchFactory factory) { m_proformaSearch = std::move(factory); }

    // Controls, named as the system names them. The payment's editors are bound to the logic's payQ
    // (FieldBinding); the advance dialog's owner box is not (see showOwnerBox).
    ValComboBox* cbPayType;
    NumericEdit* eAmount;
    SolarDateEdit* CTDate;
    NumericEdit* eFishNo;
    QLabel* lbAcc;
    ValComboBox* cbAcc;
    QLineEdit* eDesc;
    ValComboBox* cbChOwner = nullptr;     // payment entry dialog
    QCheckBox* cbCompanyOwner = nullptr;  // advance dialog
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;
    // Advance dialog.
    QGroupBox* proformaPanel = nullptr;
    QGroupBox* paymentPanel = nullptr;
    QPushButton* SearchBtn = nullptr;
    QLineEdit* eNum = nullptr;
    QLabel* lbCustomer = nullptr;
    QLabel* lbSeries = nullptr;
    QLabel* lbDate = nullptr;

    void save();
    void searchProforma();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void typeChosen();
    void proformaPicked(bool found);
    void showRecord();
    void showLists();
    void showOwnerBox();
    void updateButtons();

    PaymentEntryLogic m_logic;
    FieldBinding* m_binding;
    ProformaSearchFactory m_proformaSearch;
    bool m_done = false;
};

// Named after the system's windows; the opener sets the public fields of logic() and shows it modally.
PaymentEntryForm* CreateEnterCustomerPayForm(Connection& connection, const Session& session,
                                             std::function<QString()> todayReader, QWidget* parent);
PaymentEntryForm* CreateEnterAdvCustomerPayForm(Connection& connection, const Session& session,
                                                std::function<QString()> todayReader,
                                                ProformaSearchFactory proformaSearch, QWidget* parent);
