/*
 * Dialog for one proforma line: goods code with lookup, tariff, quantity, stock, four read-only
 * amounts and a description. SaleLineLogic over the dialog's main dataset holds the line; after
 * each change showAmounts redraws the amounts it computes. The caller sets the cs fields, and may
 * hand over shared goods search and discount dialogs, before exec, and loadRecord passes them to
 * the logic as one SaleLineArgs. A goods code found by Enter or chosen in the search refills the
 * goods fields and the tariff list.
 */
#include "proformas/EnterSaleForm.h"

#include "common/MessageBoxes.h"
#include "db/DbError.h"
#include "grid/ButtonEdit.h"
#include "grid/Combos.h"
#include "grid/NumericEdit.h"
#include "proformas/EnterDiscountForm.h"
#include "proformas/SearchMatForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// Creates a disabled money field that shows negatives in parentheses.
NumericEdit* Amount(QWidget* parent, const char* name) {
    auto* e = new NumericEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(QStringLiteral(",0;(,0)"));
    e->setEnabled(false);
    return e;
}

}  // namespace

TEnterSaleForm::TEnterSaleForm(Connection& connection, const Session& session, QWidget* parent)
    : EntryDialog(connection, parent), m_session(session), m_logic(connection, session, mainQ()) {
    setObjectName(QStringLiteral("TEnterSaleForm"));
    setWindowTitle(SaleLineLogic::caption());
    setSaveErrorText(SaleLineLogic::saveFailedMessage());
    saveButton()->setObjectName(QStringLiteral("SaveBtn"));
    cancelButton()->setObjectName(QStringLiteral("CancelBtn"));
    QWidget* p = panel();

    eMatCode = new ButtonEdit(p);
    eMatCode->setObjectName(QStringLiteral("eMatCode"));
    DBEdit2 = new QLineEdit(p);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setEnabled(false);
    DBEdit6 = new QLineEdit(p);
    DBEdit6->setObjectName(QStringLiteral("DBEdit6"));
    DBEdit6->setEnabled(false);
    cbTariff = new QComboBox(p);
    cbTariff->setObjectName(QStringLiteral("cbTariff"));
    eAmount = new NumericEdit(p);
    eAmount->setObjectName(QStringLiteral("eAmount"));
    // The quantity takes whole numbers only.
    eAmount->setKind(NumericEdit::Kind::Integer);
    eAmount->setDisplayFormat(QStringLiteral("0."));
    cbStock = new ValComboBox(p);
    cbStock->setObjectName(QStringLiteral("cbStock"));
    e1 = Amount(p, "e1");
    e2 = Amount(p, "e2");
    e3 = Amount(p, "e3");
    e4 = Amount(p, "e4");
    DiscountBtn = new QPushButton(QStringLiteral("..."), p);
    DiscountBtn->setObjectName(QStringLiteral("DiscountBtn"));
    DiscountBtn->setAutoDefault(false);
    DiscountBtn->setFixedWidth(32);
    DBEdit1 = new QLineEdit(p);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));

    auto* g = new QGridLayout(p);
    auto label = [&](const QString& text, int row, int column) { g->addWidget(new QLabel(text, p), row, column); };
    label(QStringLiteral("کد کالا:"), 0, 0);
    g->addWidget(eMatCode, 0, 1);
    label(QStringLiteral("نام کالا:"), 0, 2);
    g->addWidget(DBEdit2, 0, 3, 1, 2);
    label(QStringLiteral("واحد:"), 1, 0);
    g->addWidget(DBEdit6, 1, 1);
    label(QStringLiteral("تعرفه:"), 1, 2);
    g->addWidget(cbTariff, 1, 3, 1, 2);
    label(QStringLiteral("مقدار:"), 2, 0);
    g->addWidget(eAmount, 2, 1);
    label(QStringLiteral("نام انبار:"), 2, 2);
    g->addWidget(cbStock, 2, 3, 1, 2);
    label(QStringLiteral("بهای واحد:"), 3, 0);
    g->addWidget(e1, 3, 1);
    label(QStringLiteral("بهای سطر:"), 3, 2);
    g->addWidget(e2, 3, 3, 1, 2);
    label(QStringLiteral("تخفیف مستقیم:"), 4, 0);
    g->addWidget(e3, 4, 1);
    g->addWidget(DiscountBtn, 4, 2, Qt::AlignLeading);
    label(QStringLiteral("مالیات برارزش افزوده:"), 5, 0);
    g->addWidget(e4, 5, 1);
    label(QStringLiteral("توضیحات:"), 6, 0);
    g->addWidget(DBEdit1, 6, 1, 1, 4);
    g->setColumnMinimumWidth(1, 150);
    g->setColumnMinimumWidth(3, 150);
    g->setColumnStretch(4, 1);

    // Quantity, stock and description are bound to line fields; goods and tariff go through the
    // logic.
    binding().bind(eAmount, QStringLiteral("prtr_Amount"));
    binding().bind(cbStock, QStringLiteral("prtr_OtherNum"));
    binding().bind(DBEdit1, QStringLiteral("prtr_Desc"), 255);

    connect(eMatCode, &QLineEdit::returnPressed, this, &TEnterSaleForm::findGoodsByCode);
    connect(eMatCode, &ButtonEdit::searchClicked, this, &TEnterSaleForm::searchGoods);
    // beginEdit comes first, so the logic holds the line in edit before the tariff row is applied.
    connect(cbTariff, &QComboBox::activated, this, [this](int row) {
        m_logic.beginEdit();
        m_logic.selectTariff(row);
        showAmounts();
    });
    // A new quantity gives a new line price; discount and tax go back to 0 until the rules are applied again.
    connect(eAmount, &NumericEdit::valueChanged, this, [this](double value) {
        // m_quantity is the quantity last shown, so a value written back by the display does not
        // reset discount and tax; changes outside editing are ignored.
        if (!m_logic.isEditing() || value == m_quantity) return;
        m_logic.quantityChanged();
        showAmounts();
    });
    connect(DiscountBtn, &QPushButton::clicked, this, &TEnterSaleForm::chooseDiscounts);
    setFixedSize(640, 330);
}

TEnterSaleForm::~TEnterSaleForm() = default;

// The given dialog is used instead of a new one; goodsSearch creates one only while none is set.
void TEnterSaleForm::setGoodsSearch(TSearchMatForm* search) { m_search = search; }

void TEnterSaleForm::setDiscountDialog(TEnterDiscountForm* dialog) { m_discount = dialog; }

TSearchMatForm* TEnterSaleForm::goodsSearch() {
    if (!m_search) m_search = new TSearchMatForm(connection(), m_session, this);
    return m_search;
}

TEnterDiscountForm* TEnterSaleForm::discountDialog() {
    if (!m_discount) m_discount = new TEnterDiscountForm(connection(), m_session, this);
    return m_discount;
}

// The stock list is rebuilt on every load; the discount button depends only on the sale kind and
// payment terms.
void TEnterSaleForm::loadRecord() {
    setMode(csMode);
    cbStock->clearItems();
    for (const StockChoice& s : m_logic.stockChoices()) cbStock->addItem(s.title, s.stock);
    DiscountBtn->setEnabled(SaleLineLogic::discountEnabled(csKind, csPay));
    SaleLineArgs args;
    args.proformaKey = csProformaKey;
    args.id = csID;
    args.order = csOrder;
    args.mode = csMode;
    args.kind = csKind;
    args.delivery = csDelivery;
    args.pay = csPay;
    args.custCalcGroupKey = csCustCalcGroupKey;
    try {
        m_logic.start(args);
    } catch (const DbError& e) {
        DbErrorBox(e);
    }
    showGoods();
    eMatCode->setFocus();
}

// The tariff list is rebuilt from the logic for the current goods, then set to its row and enabled
// only when a choice is allowed.
void TEnterSaleForm::showGoods() {
    eMatCode->setText(m_logic.goodsCode());
    eMatCode->setProperty("Tag", m_logic.goodsKey());
    DBEdit2->setText(m_logic.goodsName());
    DBEdit6->setText(m_logic.unitName());
    cbTariff->clear();
    for (int row = 0; row < m_logic.tariffCount(); ++row) cbTariff->addItem(m_logic.tariffCode(row));
    cbTariff->setCurrentIndex(m_logic.tariffRow());
    cbTariff->setEnabled(m_logic.tariffSelectable());
    showAmounts();
}

void TEnterSaleForm::showAmounts() {
    // The shown quantity is read back from the dataset, or 0 when it is closed, for the check in
    // the quantity handler.
    m_quantity = m_logic.mainQ().isOpen() ? m_logic.mainQ().field(QStringLiteral("prtr_Amount")).asFloat() : 0;
    e1->setValue(double(m_logic.unitPrice()));
    e2->setValue(double(m_logic.linePrice()));
    e3->setValue(double(m_logic.discount()));
    e4->setValue(double(m_logic.tax()));
}

// An unknown code opens the goods search; a found one moves focus to the tariff when it can be
// chosen, otherwise to the quantity.
void TEnterSaleForm::findGoodsByCode() {
    try {
        if (!m_logic.findGoodsByCode(eMatCode->text())) {
            searchGoods();
            return;
        }
    } catch (const DbError& e) {
        DbErrorBox(e);
        return;
    }
    showGoods();
    binding().refresh();
    cbTariff->isEnabled() ? cbTariff->setFocus() : eAmount->setFocus();
}

// Only an accepted search changes the goods, using the key it returns.
void TEnterSaleForm::searchGoods() {
    TSearchMatForm* search = goodsSearch();
    if (search->exec() != QDialog::Accepted) return;
    try {
        m_logic.chooseGoods(search->csKey);
    } catch (const DbError& e) {
        DbErrorBox(e);
        return;
    }
    showGoods();
    binding().refresh();
    eAmount->setFocus();
}

// The dialog starts from the line's current rules, price, discount and tax; on accept the chosen
// rules with the new discount and tax go back to the logic.
void TEnterSaleForm::chooseDiscounts() {
    if (!DiscountBtn->isEnabled()) return;
    TEnterDiscountForm* d = discountDialog();
    d->csCheck = m_logic.ruleKeys();
    d->csAmount = double(m_logic.linePrice());
    d->csDiscount = double(m_logic.discount());
    d->csTax = double(m_logic.tax());
    if (d->exec() != QDialog::Accepted) return;
    m_logic.applyDiscount(d->csCheck, d->discount(), d->tax());
    showAmounts();
}

// Saved and NothingToSave both let the dialog close as accepted; every other result shows its
// message and keeps it open.
bool TEnterSaleForm::save() {
    const SaleLineLogic::SaveResult result = m_logic.save();
    if (result == SaleLineLogic::SaveResult::Saved || result == SaleLineLogic::SaveResult::NothingToSave) return true;
    InfoBox(SaleLineLogic::messageFor(result));
    return false;
}

// Enter moves focus on, Shift+Enter back. Down moves forward and Up back, and Shift reverses them:
// for Up with Shift, down is false and shift true, so down != shift is true and focus moves
// forward.
void TEnterSaleForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool down = event->key() == Qt::Key_Down, up = event->key() == Qt::Key_Up;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    QWidget* focused = focusWidget();
    // Enter in the goods code looks the goods up (returnPressed); a value list keeps its own arrow keys.
    if (enter && focused != eMatCode) {
        focusNextPrevChild(!shift);
        return;
    }
    // Combos and item views keep their arrow keys.
    if ((down || up) && !qobject_cast<QComboBox*>(focused) && !qobject_cast<QAbstractItemView*>(focused)) {
        focusNextPrevChild(down != shift);
        return;
    }
    EntryDialog::keyPressEvent(event);
}
