/*
 * Edits one line of a proforma through three datasets: the line itself, the chosen goods and that
 * goods' valid tariffs for the customer's price group. The call order is start, then goods and
 * tariff choices, quantity changes and an optional discount, then save and finally finish. Unit
 * price, line price, discount and tax are kept as whole rials in m_e1 to m_e4 while editing and
 * are written back in the stored scale only by save. start installs the proforma guard on the line
 * dataset before opening it, so a post against a changed proforma fails with the changed message.
 */
#include "proformas/SaleLineLogic.h"

#include "core/Text.h"
#include "db/DbError.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"
#include "proformas/ProformaGuard.h"

#include <cmath>

namespace {

// Serves as both the key field and the identity field of the line table.
const QString kKey = QStringLiteral("prtr_Key");

}  // namespace

// Rounds to the nearest whole rial, so a product that comes out a hair off a whole number still
// gives the intended rial amount.
qint64 FromLineScale(double stored) { return std::llround(stored * AccountingLineScale); }

double ToLineScale(qint64 rials) { return double(rials) / AccountingLineScale; }

// The delegating constructor sets up the new dataset, and m_ownLine then takes ownership of it.
SaleLineLogic::SaleLineLogic(Connection& connection, const Session& session)
    : SaleLineLogic(connection, session, *new Dataset(&connection)) {
    m_ownLine.reset(&m_main);
}

SaleLineLogic::SaleLineLogic(Connection& connection, const Session& session, Dataset& line)
    : m_conn(connection), m_session(session), m_main(line), m_mat(&connection), m_tariff(&connection) {
    m_main.setConnection(&connection);
    m_main.setSql({QStringLiteral("select * from _ProformaTranses"), QStringLiteral("where prtr_Key = :p1")});
    m_main.setUpdateTable(QStringLiteral("_ProformaTranses"));
    m_main.setKeyFields({kKey});
    m_main.setIdentityField(kKey);
    // Only sellable goods with mat_cdc 0 are loaded.
    m_mat.setSql({QStringLiteral("select mat_key,mat_code,mat_unit,mat_name,ut_name from _Mats,_Units"),
                  QStringLiteral("where mat_Unit=ut_Num"), QStringLiteral("and mat_IsSellable = 1"),
                  QStringLiteral("and mat_cdc = 0"), QStringLiteral("and mat_key = :p1")});
    // A tariff applies when it has no end date or today falls within its dates, and its line is
    // not disabled.
    m_tariff.setSql({QStringLiteral("SELECT * FROM sh_sale.dbo.sh_vwTariffs "),
                     QStringLiteral("where ((tar_EndDate is null) or (tar_StDate <= GETDATE() and tar_EndDate >= "
                                    "GETDATE())) "),
                     QStringLiteral("and mat_key= :p1"), QStringLiteral("and tar_CustCalcGroupKey = :p2"),
                     QStringLiteral("and tarl_Disabled = 0")});
}

QList<StockChoice> SaleLineLogic::stockChoices() const {
    const LoggedOnUser& u = m_session.user();
    return {{QStringLiteral("فروشگاه"), u.userStock1}, {QStringLiteral("انبار مرکزی"), u.userStock2}};
}

void SaleLineLogic::start(const SaleLineArgs& args) {
    // Closes whatever an earlier line left open and resets the goods, tariff and amounts before
    // loading the new line.
    finish();
    m_args = args;
    m_goodsKey = 0;
    m_tariffRow = -1;
    m_e1 = m_e2 = m_e3 = m_e4 = 0;
    GuardProformaWrites(m_main, args.proformaKey);
    m_main.clearParams();
    m_main.setParam(QStringLiteral("p1"), args.id);
    m_main.open();
    // Mode 2 appends a new line and loads no goods, so save returns NoGoods until goods are
    // chosen.
    if (args.mode == 2) {
        m_main.append();
        setNewLineDefaults();
        return;
    }
    m_goodsKey = m_main.field(QStringLiteral("prtr_MatKey")).asInt();
    loadGoods(m_goodsKey);
}

void SaleLineLogic::finish() {
    m_tariff.close();
    m_mat.close();
    m_main.close();
}

bool SaleLineLogic::isEditing() const {
    return m_main.state() == Dataset::State::Edit || m_main.state() == Dataset::State::Insert;
}

void SaleLineLogic::beginEdit() {
    // Skipped while inserting, so a new row is not switched into edit.
    if (!isEditing()) m_main.edit();
}

void SaleLineLogic::setNewLineDefaults() {
    const LoggedOnUser& u = m_session.user();
    const QVariant null;
    const std::pair<const char*, QVariant> values[] = {
        {"prtr_TransKind", 0},
        {"prtr_Order", m_args.order},
        {"prtr_MatKey", 0},
        {"prtr_Amount", 1},
        {"prtr_UseMinorUnit", 0},
        {"prtr_PriceOrg", 1},
        {"prtr_PriceKind", 0},
        {"prtr_HideUnitPrice", 0},
        {"prtr_TariffLineKey", 0},
        {"prtr_UnitPrice", 0},
        {"prtr_Price", 0},
        {"prtr_DirectDiscount", 0},
        {"prtr_PaymentMethodKey", m_args.pay},
        {"prtr_MatSpec", QString(QLatin1String(""))},
        {"prtr_ComboMatState", 0},
        {"prtr_Desc", null},
        {"prtr_State", 0},
        {"prtr_Inserter", u.userRavokKey},
        {"prtr_Confirmed", 0},
        {"prtr_Confirmer", null},
        {"prtr_DirectFare", 0},
        {"prtr_DirectTax", 0},
        {"prtr_OtherNum", u.userStock2},
    };
    for (const auto& [name, value] : values) m_main.setValue(QLatin1String(name), value);
    // Every discount rule slot starts empty.
    for (int slot = 0; slot < MaxLineRules; ++slot) m_main.setValue(RuleColumn(slot), null);
}

QString SaleLineLogic::goodsCode() const {
    // Empty when no goods are loaded; the same holds for the two getters below.
    return m_mat.isOpen() && !m_mat.isEmpty() ? m_mat.field(QStringLiteral("mat_code")).asString() : QString();
}

QString SaleLineLogic::goodsName() const {
    return m_mat.isOpen() && !m_mat.isEmpty() ? m_mat.field(QStringLiteral("mat_name")).asString() : QString();
}

QString SaleLineLogic::unitName() const {
    return m_mat.isOpen() && !m_mat.isEmpty() ? m_mat.field(QStringLiteral("ut_name")).asString() : QString();
}

void SaleLineLogic::loadGoods(qint64 key) {
    m_mat.close();
    m_mat.clearParams();
    m_mat.setParam(QStringLiteral("p1"), key);
    m_mat.open();
    loadTariffs();
}

// The code is trimmed and its digits are turned into Latin digits before the lookup; a key of 0 or
// less means not found.
bool SaleLineLogic::findGoodsByCode(const QString& code) {
    // Only goods that may be sold: any other code is treated as unknown and opens the goods search.
    const qint64 key =
        GetFieldValueChecked(QStringLiteral("_mats"), QStringLiteral("mat_key"), m_conn,
                             QStringLiteral("where mat_code = :code and mat_IsSellable = 1 and mat_cdc = 0"),
                             {{QStringLiteral("code"), LatinDigits(code.trimmed())}})
            .toLongLong();
    if (key <= 0) return false;
    chooseGoods(key);
    return true;
}

void SaleLineLogic::chooseGoods(qint64 key) {
    beginEdit();
    m_main.setValue(QStringLiteral("prtr_MatKey"), key);
    m_goodsKey = key;
    loadGoods(key);
}

void SaleLineLogic::loadTariffs() {
    m_tariff.close();
    m_tariff.clearParams();
    m_tariff.setParam(QStringLiteral("p1"),
                      m_mat.isOpen() && !m_mat.isEmpty() ? m_mat.field(QStringLiteral("mat_key")).asInt() : qint64(0));
    // The price group goes in as text, as the tariff view has always been asked.
    m_tariff.setParam(QStringLiteral("p2"), QString::number(m_args.custCalcGroupKey));
    m_tariff.open();

    // Starts on the first tariff, and on none when the list is empty.
    m_tariffRow = m_tariff.isEmpty() ? -1 : 0;
    // An existing line keeps its own tariff (and its price) while that tariff is still valid.
    const qint64 stored = m_main.isOpen() ? m_main.field(QStringLiteral("prtr_TariffLineKey")).asInt() : 0;
    if (stored > 0 && m_tariff.locate(QStringLiteral("tarl_Key"), stored)) m_tariffRow = m_tariff.recNo();
    if (m_tariffRow >= 0) m_tariff.moveTo(m_tariffRow);
    const bool priced = m_tariffRow >= 0 && !m_tariff.field(QStringLiteral("tarl_UnitPrice")).isNull();
    // A tariff without a unit price counts as 0. For example a unit price of 120000 and an amount
    // of 3 give a line price of 360000.
    m_e1 = priced ? m_tariff.field(QStringLiteral("tarl_UnitPrice")).asInt() : 0;
    m_e2 = std::llround(double(m_e1) * m_main.field(QStringLiteral("prtr_Amount")).asFloat());
    // Unlike quantityChanged, this keeps the line's stored discount and tax.
    m_e3 = FromLineScale(m_main.field(QStringLiteral("prtr_DirectDiscount")).asFloat());
    m_e4 = FromLineScale(m_main.field(QStringLiteral("prtr_DirectTax")).asFloat());
}

// A row out of range gives empty text here and a key of 0 below, which save stores when no tariff
// is chosen.
QString SaleLineLogic::tariffCode(int row) const {
    return row >= 0 && row < tariffCount()
               ? m_tariff.valueAt(row, m_tariff.fieldIndex(QStringLiteral("tar_Code"))).toString()
               : QString();
}

qint64 SaleLineLogic::tariffKey(int row) const {
    return row >= 0 && row < tariffCount()
               ? m_tariff.valueAt(row, m_tariff.fieldIndex(QStringLiteral("tarl_Key"))).toLongLong()
               : 0;
}

void SaleLineLogic::selectTariff(int row) {
    // A row out of range selects no tariff, which sets the prices to 0.
    m_tariffRow = row >= 0 && row < tariffCount() ? row : -1;
    if (m_tariffRow >= 0) m_tariff.moveTo(m_tariffRow);
    quantityChanged();
}

void SaleLineLogic::quantityChanged() {
    const QVariant price = m_tariffRow >= 0
                               ? m_tariff.valueAt(m_tariffRow, m_tariff.fieldIndex(QStringLiteral("tarl_UnitPrice")))
                               : QVariant();
    m_e1 = price.isNull() ? 0 : price.toLongLong();
    m_e2 = std::llround(double(m_e1) * m_main.field(QStringLiteral("prtr_Amount")).asFloat());
    // Discount and tax are cleared on every price or quantity change, so they have to be applied
    // again afterwards.
    m_e3 = 0;
    m_e4 = 0;
}

LineRuleKeys SaleLineLogic::ruleKeys() const {
    LineRuleKeys keys{};
    for (int slot = 0; slot < MaxLineRules; ++slot) keys[slot] = m_main.field(RuleColumn(slot)).asInt();
    return keys;
}

void SaleLineLogic::applyDiscount(const LineRuleKeys& keys, qint64 discount, qint64 tax) {
    beginEdit();
    m_e3 = discount;
    m_e4 = tax;
    const LineRuleKeys packed = PackRuleKeys(keys);
    for (int slot = 0; slot < MaxLineRules; ++slot)
        m_main.setValue(RuleColumn(slot), packed[slot] > 0 ? QVariant(packed[slot]) : QVariant());
}

SaleLineLogic::SaveResult SaleLineLogic::save() {
    // Checks run in this order: editing state, goods chosen, then quantity.
    if (!isEditing()) return SaveResult::NothingToSave;
    if (m_goodsKey <= 0) return SaveResult::NoGoods;
    const double quantity = m_main.field(QStringLiteral("prtr_Amount")).asFloat();
    // The quantity must be a whole number of at least 1: 2.5 and 0 fail, and so does NaN, because
    // the comparison with 1 is false.
    if (!(quantity >= 1) || quantity != std::floor(quantity)) return SaveResult::BadQuantity;
    try {
        m_main.setValue(QStringLiteral("prtr_MatKey"), m_goodsKey);
        m_main.setValue(QStringLiteral("prtr_ProformaKey"), m_args.proformaKey);
        m_main.setValue(QStringLiteral("prtr_TariffLineKey"), tariffKey(m_tariffRow));
        m_main.setValue(QStringLiteral("prtr_UnitPrice"), ToLineScale(m_e1));
        m_main.setValue(QStringLiteral("prtr_Price"), ToLineScale(m_e2));
        m_main.setValue(QStringLiteral("prtr_DirectDiscount"), ToLineScale(m_e3));
        m_main.setValue(QStringLiteral("prtr_DirectTax"), ToLineScale(m_e4));
        m_main.post();
        return SaveResult::Saved;
    } catch (const DbError& e) {
        // The guard's message is reported as Changed; any other database error is Failed.
        return IsProformaChangedError(e) ? SaveResult::Changed : SaveResult::Failed;
    }
}

QString SaleLineLogic::messageFor(SaveResult result) {
    switch (result) {
    case SaveResult::NoGoods:
        return noGoodsMessage();
    case SaveResult::BadQuantity:
        return badQuantityMessage();
    case SaveResult::Changed:
        return ProformaChangedMessage();
    case SaveResult::Failed:
        return saveFailedMessage();
    case SaveResult::NothingToSave:
    case SaveResult::Saved:
        break;
    }
    // NothingToSave and Saved have no message.
    return {};
}
