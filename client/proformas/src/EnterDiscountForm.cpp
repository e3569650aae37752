/*
 * Lets the user tick up to MaxLineRules tariff change rules for a sales line and shows the
 * discount and tax they give. The caller sets csAmount, csDiscount and csCheck. Each show reloads
 * the rules, ticks those in csCheck and recomputes, and each tick change recomputes through
 * LineDiscountLogic::compute. done writes the ticked keys back into csCheck. The list gets one row
 * per rule in order, so row i of cbList is m_rules[i].
 */
#include "proformas/EnterDiscountForm.h"

#include "common/MessageBoxes.h"
#include "grid/NumericEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {

NumericEdit* Shown(QWidget* parent, const char* name) {
    auto* e = new NumericEdit(parent);
    e->setObjectName(QLatin1String(name));
    // These are display-only fields: negative amounts show in parentheses, and they take no focus,
    // so the tick list keeps the keyboard.
    e->setDisplayFormat(QStringLiteral(",0;(,0)"));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(160);
    return e;
}

}  // namespace

TEnterDiscountForm::TEnterDiscountForm(Connection& connection, const Session& session, QWidget* parent)
    : QDialog(parent), m_conn(connection), m_logic(session) {
    setObjectName(QStringLiteral("TEnterDiscountForm"));
    setWindowTitle(LineDiscountLogic::caption());
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    cbList = new QListWidget(this);
    cbList->setObjectName(QStringLiteral("cbList"));
    e2 = Shown(this, "e2");
    e3 = Shown(this, "e3");
    e4 = Shown(this, "e4");
    SaveBtn = new QPushButton(QStringLiteral("تائید"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CancelBtn = new QPushButton(QStringLiteral("صرفنظر"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // With auto-default off, Enter in the list does not accept the dialog; saving needs the button
    // or Ctrl+Return/Enter.
    SaveBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    auto* amounts = new QFormLayout;
    amounts->addRow(QStringLiteral("بهای سطر:"), e2);
    amounts->addRow(QStringLiteral("تخفیف مستقیم:"), e3);
    amounts->addRow(QStringLiteral("مالیات برارزش افزوده:"), e4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbList, 1);
    layout->addLayout(amounts);
    layout->addLayout(buttons);
    setFixedSize(380, 420);

    connect(cbList, &QListWidget::itemChanged, this, &TEnterDiscountForm::itemChanged);
    connect(SaveBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    auto* saveEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    auto* cancel = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_X), this);
    for (QShortcut* s : {save, saveEnter})
        connect(s, &QShortcut::activated, this, [this] {
            // The shortcuts check the buttons' enabled state, so Save cannot be reached by
            // keyboard after a failed rule load disables it.
            if (SaveBtn->isEnabled()) SaveBtn->click();
        });
    connect(cancel, &QShortcut::activated, this, [this] {
        if (CancelBtn->isEnabled()) CancelBtn->click();
    });
}

void TEnterDiscountForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    e2->setValue(csAmount);
    e3->setValue(csDiscount);
    // m_filling keeps itemChanged from reacting while the list is rebuilt and ticked from csCheck.
    m_filling = true;
    cbList->clear();
    bool loaded = true;
    try {
        m_rules = m_logic.loadRules(m_conn);
    } catch (const std::exception&) {
        // A failed load leaves an empty list, so no row is ticked and both totals come out 0.
        m_rules.clear();
        loaded = false;
    }
    const QList<bool> ticked = LineDiscountLogic::ticksFor(m_rules, csCheck);
    for (int i = 0; i < m_rules.size(); ++i) {
        auto* item = new QListWidgetItem(m_rules[i].name, cbList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked[i] ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    // Without the rule list the line's rules could not be given back: only cancelling is offered.
    SaveBtn->setEnabled(loaded);
    if (!loaded) InfoBox(QStringLiteral("ایراد در اجرای عملیات"));
    // The discount shown from csDiscount is replaced at once by the computed one. compute gets the
    // line price rounded to a whole number, e.g. 1234.5 becomes 1235.
    recompute();
    cbList->setFocus();
    if (cbList->count() > 0) cbList->setCurrentRow(0);
}

QList<bool> TEnterDiscountForm::ticks() const {
    QList<bool> out;
    for (int i = 0; i < cbList->count(); ++i) out.append(cbList->item(i)->checkState() == Qt::Checked);
    return out;
}

void TEnterDiscountForm::itemChanged(QListWidgetItem* item) {
    if (m_filling) return;
    if (item->checkState() == Qt::Checked) {
        QList<bool> others = ticks();
        // The row's own tick is left out of the count, so the check fails only when MaxLineRules
        // other rows are already ticked. The undo runs under m_filling so it does not re-enter
        // here.
        others[cbList->row(item)] = false;
        if (!LineDiscountLogic::mayTick(others)) {
            m_filling = true;
            item->setCheckState(Qt::Unchecked);
            m_filling = false;
            InfoBox(LineDiscountLogic::tooManyRulesMessage());
        }
    }
    recompute();
}

void TEnterDiscountForm::recompute() {
    m_totals = LineDiscountLogic::compute(m_rules, ticks(), std::llround(csAmount));
    e3->setValue(double(m_totals.discount));
    e4->setValue(double(m_totals.tax));
}

void TEnterDiscountForm::done(int result) {
    // Either way the ticked keys are handed back, in list order from the first slot.
    if (!m_rules.isEmpty() || SaveBtn->isEnabled()) csCheck = LineDiscountLogic::tickedKeys(m_rules, ticks());
    m_rules.clear();
    QDialog::done(result);
}
