/*
 * Edits the management discount of one proforma. The date and shop discount are shown but not
 * editable, and the management discount is taken as a whole number. loadRecord has
 * BossDiscountLogic create and open the proforma's discount row in mainQ, using csprKey and
 * csprDiscount. save hands the rounded amount to the logic, whose request does the writing, so the
 * dataset's own edit is never posted.
 */
#include "proformas/BossDiscountForm.h"

#include "common/MessageBoxes.h"
#include "db/DbError.h"
#include "grid/NumericEdit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

TBossDiscountForm::TBossDiscountForm(Connection& connection, const Session& session, QWidget* parent)
    : EntryDialog(connection, parent), m_logic(connection, session) {
    setObjectName(QStringLiteral("TBossDiscountForm"));
    setWindowTitle(BossDiscountLogic::caption());
    // No title-bar buttons: the dialog closes through its own buttons (or Escape).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    saveButton()->setObjectName(QStringLiteral("SaveBtn"));
    cancelButton()->setObjectName(QStringLiteral("CancelBtn"));

    DBEditEh1 = new QLineEdit(panel());
    DBEditEh1->setObjectName(QStringLiteral("DBEditEh1"));
    // The date and shop discount only show the row the logic opened; DBNumberEditEh1 is the one
    // field that takes input.
    DBEditEh1->setEnabled(false);
    eAmount = new NumericEdit(panel());
    eAmount->setObjectName(QStringLiteral("eAmount"));
    eAmount->setDisplayFormat(QStringLiteral(",0."));
    eAmount->setEnabled(false);
    DBNumberEditEh1 = new NumericEdit(panel());
    DBNumberEditEh1->setObjectName(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh1->setKind(NumericEdit::Kind::Integer);
    DBNumberEditEh1->setDisplayFormat(QStringLiteral(",0."));
    for (QLineEdit* e : {DBEditEh1, static_cast<QLineEdit*>(eAmount), static_cast<QLineEdit*>(DBNumberEditEh1)})
        e->setFixedWidth(150);

    auto* form = new QFormLayout(panel());
    form->addRow(QStringLiteral(":تاریخ"), DBEditEh1);
    form->addRow(QStringLiteral(":تخفیف فروشگاه"), eAmount);
    form->addRow(QStringLiteral(":تخفیف مدیریت"), DBNumberEditEh1);

    binding().bind(DBEditEh1, QStringLiteral("bd_date"));
    binding().bind(eAmount, QStringLiteral("bd_prdiscount"));
    binding().bind(DBNumberEditEh1, QStringLiteral("bd_bossdiscount"));
    setFixedSize(300, 170);
    // The window has no close button: "صرفنظر" stays available to leave without a change.
    connect(&binding(), &FieldBinding::editingChanged, this, [this] { cancelButton()->setEnabled(true); });
}

void TBossDiscountForm::showEvent(QShowEvent* event) {
    EntryDialog::showEvent(event);
    // Set after EntryDialog::showEvent, so this is the last state applied to the button on each
    // show.
    cancelButton()->setEnabled(true);
}

void TBossDiscountForm::loadRecord() {
    try {
        m_logic.open(mainQ(), csprKey, csprDiscount);
    } catch (const DbError& e) {
        DbErrorBox(e);
    }
    DBNumberEditEh1->setFocus();
}

bool TBossDiscountForm::save() {
    // The edit's value is rounded to a whole number before the logic sees it, e.g. 1500.6 becomes
    // 1501. The logic refuses a negative result before sending any request.
    const qint64 amount = std::llround(mainQ().field(QStringLiteral("bd_bossdiscount")).asFloat());
    switch (m_logic.save(csprKey, amount)) {
    case BossDiscountLogic::SaveResult::Saved:
        // The logic's request has already written the amount, so the dataset's pending edit is
        // discarded, not posted.
        mainQ().cancel();
        return true;
    case BossDiscountLogic::SaveResult::Negative:
        InfoBox(BossDiscountLogic::negativeMessage());
        return false;
    case BossDiscountLogic::SaveResult::Failed:
        break;
    }
    // A failed request closes the dialog as rejected and drops the edit. A negative amount instead
    // keeps the dialog open for a correction.
    InfoBox(BossDiscountLogic::saveFailedMessage());
    mainQ().cancel();
    reject();
    return false;
}
