#pragma once

#include "customers/CustomerEntryLogic.h"
#include "grid/EntryDialog.h"

#include <QHash>

class QComboBox;
class QLineEdit;
class QPushButton;
class Session;

// TEnterCustomerForm "فرم ثبت و ویرایش اطلاعات مشتری": creates, edits or shows one customer (address-book
// entry, detail account, invoice centre). Created and freed by each caller.
class TEnterCustomerForm : public EntryDialog {
    Q_OBJECT
public:
    TEnterCustomerForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    int csMode = 2;                                 // 1 view, 2 new, 4 edit (others: edit)
    qint64 csABKey = 0, csDetkey = 0, csICKey = 0;  // in for 1/4; after a creation: the new keys
    qint64 csParentKey = 0, csICParentKey = 0;      // parents of a new customer
    QString csDetCode, csICCode;                    // after a creation: the codes the database formed
    int csModalresult = 2;                          // 1 after a successful save; exec() == Accepted exactly then

    // The edit of a field (by its _AddressBook column), the kind and the close button.
    QWidget* editor(const QString& field) const { return m_editors.value(field.toLower()); }
    QComboBox* cbType() const { return m_cbType; }
    QPushButton* exitButton() const { return m_exit; }
    QWidget* mainPanel() const { return panel(); }
    // The record was found (modes 1 and 4) or the new entry was started (mode 2).
    bool recordLoaded() const { return m_loaded; }

protected:
    void loadRecord() override;
    bool save() override;
    void showEvent(QShowEvent* event) override;

private:
    CustomerEntryLogic m_logic;
    QHash<QString, QWidget*> m_editors;  // lower-case field -> editor
    QComboBox* m_cbType;
    QPushButton* m_exit;
    bool m_loaded = false;
};

// The customer of a proforma, for the proforma list's "مشاهده و ویرایش مشخصات مشتری": editable with the right
// CSEDITCUSTOMERINFO, otherwise shown read-only. Nothing happens when the proforma has no customer.
void ShowCustomerOfProforma(Connection& connection, const Session& session, qint64 prKey, QWidget* parent);
