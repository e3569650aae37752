#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"
#include "proformas/DiscountLogic.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What the proforma's opener hands the item dialog (its cs fields).
struct SaleLineArgs {
    qint64 proformaKey = 0;       // csProformaKey
    qint64 id = 0;                // csID: prtr_Key of the line, 0 for a new one
    int order = 0;                // csOrder: order number of a new line
    int mode = 2;                 // csMode: 2 new, 4 edit
    int kind = 0;                 // csKind: sales kind (2 promotion)
    int delivery = 0;             // csDelivery
    int pay = 0;                  // csPay: payment method (1 cash)
    qint64 custCalcGroupKey = 0;  // csCustCalcGroupKey: the customer's price group
};

struct StockChoice {
    QString title;
    qint64 stock = 0;
};

// The item dialog without its widgets: the line (MainQ over _ProformaTranses), the goods (MatQ), the tariffs
// for the goods and the customer's price group (TariffQ), and the four amounts the dialog shows - unit price,
// line price, direct discount, tax - in rials. The line table holds amounts / 100.
//
// Every write of the line is guarded: it goes in one request that first checks that the proforma is still
// being edited and has not been printed (ProformaGuard.h).
class SaleLineLogic {
public:
    // The line dataset is the logic's own, or the entry dialog's (`line`), which the logic configures.
    SaleLineLogic(Connection& connection, const Session& session);
    SaleLineLogic(Connection& connection, const Session& session, Dataset& line);

    static QString caption() { return QStringLiteral("فرم ثبت و ویرایش اطلاعات اقلام فروش کالا"); }
    static QString noGoodsMessage() { return QStringLiteral("لطفا کالا را انتخاب کنيد."); }
    static QString badQuantityMessage() { return QStringLiteral("مقدار کالا باید عددی بزرگتر از صفر باشد."); }
    static QString saveFailedMessage() {
        return QStringLiteral("ايراد در ذخيره کردن اطلاعات، با راهبر سامانه تماس بگيريد.");
    }

    Dataset& mainQ() { return m_main; }
    const Dataset& mainQ() const { return m_main; }
    Dataset& matQ() { return m_mat; }
    Dataset& tariffQ() { return m_tariff; }
    const SaleLineArgs& args() const { return m_args; }

    // cbStock: the user's shop stock and central stock.
    QList<StockChoice> stockChoices() const;
    // The discount rules may be applied to promotion sales and cash payments only.
    static bool discountEnabled(int kind, int pay) { return kind == 2 || pay == 1; }
    bool discountEnabled() const { return discountEnabled(m_args.kind, m_args.pay); }

    // Show: opens the line; a new one (mode 2) is inserted with its defaults, an existing one loads its goods,
    // tariffs and stored amounts. Throws DbError when the line cannot be read.
    void start(const SaleLineArgs& args);
    // Closes the three datasets; a line not saved is dropped.
    void finish();
    bool isEditing() const;
    // Puts the line into editing when it is not being edited or inserted.
    void beginEdit();

    // The chosen goods (the code box's tag) and the code the box shows (empty when the goods is not sellable).
    qint64 goodsKey() const { return m_goodsKey; }
    QString goodsCode() const;
    QString goodsName() const;
    QString unitName() const;

    // Shows goods `key` and loads its tariffs.
    void loadGoods(qint64 key);
    // The typed code: true when it names sellable, enabled goods, which become the line's; false when the
    // goods search has to be opened instead. Throws DbError when the look-up fails.
    bool findGoodsByCode(const QString& code);
    // Goods chosen in the goods search.
    void chooseGoods(qint64 key);

    // The valid tariff lines of the goods for the price group: one row each of TariffQ.
    int tariffCount() const { return m_tariff.isOpen() ? m_tariff.recordCount() : 0; }
    bool tariffSelectable() const { return tariffCount() > 1; }
    int tariffRow() const { return m_tariffRow; }
    QString tariffCode(int row) const;
    qint64 tariffKey(int row) const;
    // Another tariff chosen: its price, and discount and tax back to 0.
    void selectTariff(int row);
    // Quantity changed: the line price again, and discount and tax back to 0.
    void quantityChanged();

    qint64 unitPrice() const { return m_e1; }
    qint64 linePrice() const { return m_e2; }
    qint64 discount() const { return m_e3; }
    qint64 tax() const { return m_e4; }

    // The rule keys of the line, slot by slot (0 for empty), for the discount dialog.
    LineRuleKeys ruleKeys() const;
    // The discount dialog's answer: new discount and tax, the chosen keys packed into the rule columns.
    void applyDiscount(const LineRuleKeys& keys, qint64 discount, qint64 tax);

    enum class SaveResult { NothingToSave, Saved, NoGoods, BadQuantity, Changed, Failed };
    // Posts the line with the goods, proforma, tariff and the four amounts (÷ 100). On any failure the typed
    // values stay and the line stays in editing.
    SaveResult save();
    // The message for a result that is not a success (empty for NothingToSave and Saved).
    static QString messageFor(SaveResult result);

private:
    void loadTariffs();
    void setNewLineDefaults();

    Connection& m_conn;
    const Session& m_session;
    SaleLineArgs m_args;
    std::unique_ptr<Dataset> m_ownLine;
    Dataset& m_main;
    Dataset m_mat;
    Dataset m_tariff;
    qint64 m_goodsKey = 0;
    int m_tariffRow = -1;
    qint64 m_e1 = 0, m_e2 = 0, m_e3 = 0, m_e4 = 0;
};

// Amount shown in rials from the line table's scale (x 100), rounded to whole rials.
qint64 FromLineScale(double stored);
// The line table's scale of an amount in rials (÷ 100).
double ToLineScale(qint64 rials);
