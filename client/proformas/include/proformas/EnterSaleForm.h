#pragma once

#include "grid/EntryDialog.h"
#include "proformas/SaleLineLogic.h"

#include <QPointer>

class ButtonEdit;
class NumericEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class TEnterDiscountForm;
class TSearchMatForm;
class ValComboBox;

// TEnterSaleForm: adds one goods line to a proforma or changes one. The proforma entry dialog sets the cs
// fields, shows it modally and re-reads its lines when it closes with OK. The goods search and the line
// discount dialog are the program's shared ones when given (setGoodsSearch, setDiscountDialog), otherwise the
// dialog makes its own on first use.
class TEnterSaleForm : public EntryDialog {
    Q_OBJECT
public:
    TEnterSaleForm(Connection& connection, const Session& session, QWidget* parent = nullptr);
    ~TEnterSaleForm() override;

    qint64 csProformaKey = 0;
    qint64 csID = 0;
    int csOrder = 0;
    int csMode = 2;
    int csKind = 0;
    int csDelivery = 0;
    int csPay = 0;
    qint64 csCustCalcGroupKey = 0;

    void setGoodsSearch(TSearchMatForm* search);
    void setDiscountDialog(TEnterDiscountForm* dialog);

    SaleLineLogic& logic() { return m_logic; }

    ButtonEdit* eMatCode;
    QLineEdit* DBEdit2;  // goods name
    QLineEdit* DBEdit6;  // unit
    QComboBox* cbTariff;
    NumericEdit* eAmount;
    ValComboBox* cbStock;
    NumericEdit* e1;
    NumericEdit* e2;
    NumericEdit* e3;
    QPushButton* DiscountBtn;
    NumericEdit* e4;
    QLineEdit* DBEdit1;  // description

    // The commands, as the keys and buttons run them (public for tests).
    void findGoodsByCode();
    void searchGoods();
    void chooseDiscounts();

protected:
    void loadRecord() override;
    bool save() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showGoods();
    void showAmounts();
    TSearchMatForm* goodsSearch();
    TEnterDiscountForm* discountDialog();

    const Session& m_session;
    SaleLineLogic m_logic;
    QPointer<TSearchMatForm> m_search;
    QPointer<TEnterDiscountForm> m_discount;
    double m_quantity = 0;  // the quantity the shown line price was computed for
};
