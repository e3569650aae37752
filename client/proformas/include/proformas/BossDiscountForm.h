#pragma once

#include "grid/EntryDialog.h"
#include "proformas/BossDiscountLogic.h"

class NumericEdit;
class QLineEdit;

// TBossDiscountForm: the management discount of one proforma. The proforma list sets csprKey and
// csprDiscount (the proforma's current shop discount), shows it modally and, on OK, re-reads the list.
// "تائید" is enabled exactly while the amount is being edited; it stores the amount and has the server make
// the discount entry in one request.
class TBossDiscountForm : public EntryDialog {
    Q_OBJECT
public:
    TBossDiscountForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    qint64 csprKey = 0;
    double csprDiscount = 0;

    QLineEdit* DBEditEh1;          // bd_date
    NumericEdit* eAmount;          // bd_prdiscount
    NumericEdit* DBNumberEditEh1;  // bd_bossdiscount

protected:
    void loadRecord() override;
    bool save() override;
    void showEvent(QShowEvent* event) override;

private:
    BossDiscountLogic m_logic;
};
