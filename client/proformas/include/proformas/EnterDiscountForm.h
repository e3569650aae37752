#pragma once

#include "proformas/DiscountLogic.h"

#include <QDialog>

class Connection;
class NumericEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// TEnterDiscountForm: the discount and tax rules of one goods line. The item dialog sets csCheck (the line's
// rule keys), csAmount (line price), csDiscount and csTax, shows it modally, and on OK reads csCheck and the
// new discount (e3) and tax (e4). Ticking a rule recomputes both.
class TEnterDiscountForm : public QDialog {
    Q_OBJECT
public:
    TEnterDiscountForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    double csAmount = 0;
    double csDiscount = 0;
    double csTax = 0;
    LineRuleKeys csCheck{};

    QListWidget* cbList;
    NumericEdit* e2;
    NumericEdit* e3;
    NumericEdit* e4;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;

    qint64 discount() const { return m_totals.discount; }
    qint64 tax() const { return m_totals.tax; }
    const QList<TariffRule>& rules() const { return m_rules; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void itemChanged(QListWidgetItem* item);
    QList<bool> ticks() const;
    void recompute();

    Connection& m_conn;
    LineDiscountLogic m_logic;
    QList<TariffRule> m_rules;
    DiscountTotals m_totals;
    bool m_filling = false;
};
