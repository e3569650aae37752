#pragma once

#include "appsvc/Session.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class Connection;

// A line holds at most ten discount and tax rules (the columns prtr_TariffChangeRuleKey1 ... 10).
inline constexpr int MaxLineRules = 10;
// Rule keys of a line, slot by slot; 0 = empty.
using LineRuleKeys = std::array<qint64, MaxLineRules>;

// The rule columns of _ProformaTranses: "prtr_TariffChangeRuleKey" followed by 1 ... 10.
QString RuleColumn(int slot);  // slot 0 ... 9

// The keys greater than 0, in their order, packed from the first slot on; the rest 0.
LineRuleKeys PackRuleKeys(const LineRuleKeys& keys);

// A discount or tax rule of _TariffChangeRules.
struct TariffRule {
    qint64 key = 0;
    QString name;
    double percent = 0;
    int kind = 0;  // tcr_ResultKind: 0 discount, 2 tax, others compute nothing
};

struct DiscountTotals {
    qint64 discount = 0;
    qint64 tax = 0;
    bool operator==(const DiscountTotals&) const = default;
};

// What the line discount dialog decides without a screen: the rules offered, their ticks, the totals.
class LineDiscountLogic {
public:
    explicit LineDiscountLogic(const Session& session) : m_session(session) {}

    static QString caption() { return QStringLiteral("فرم ثبت و ویرایش تخفیف مستقیم"); }
    static QString tooManyRulesMessage() { return QStringLiteral("حداکثر ده قانون برای هر ردیف قابل انتخاب است."); }

    // The rule query: active rules in rule order; tax rules only for users with the direct-tax right.
    QStringList ruleSql() const;
    // Reads the rules (throws DbError).
    QList<TariffRule> loadRules(Connection& connection) const;

    // Ticks for the stored keys; keys that are not among the rules are ignored.
    static QList<bool> ticksFor(const QList<TariffRule>& rules, const LineRuleKeys& keys);
    // The ticked rules' keys in list order, from the first slot on (at most ten are ever ticked).
    static LineRuleKeys tickedKeys(const QList<TariffRule>& rules, const QList<bool>& ticks);
    // False when ticking one more rule would exceed the ten a line can hold.
    static bool mayTick(const QList<bool>& ticks);

    // Discounts first, each rounded on its own from the line price; then taxes, each on the price after all
    // discounts. Whole rials, halves to the even neighbour.
    static DiscountTotals compute(const QList<TariffRule>& rules, const QList<bool>& ticks, qint64 linePrice);

private:
    const Session& m_session;
};
