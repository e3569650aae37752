/*
 * Handles the line discount rules: loading the enabled tariff change rules, turning a line's rule
 * keys into ticks and back, capping ticks at MaxLineRules, and totalling the ticked rules into a
 * discount and a tax.
 */
#include "proformas/DiscountLogic.h"

#include "core/Money.h"
#include "db/Dataset.h"
#include "db/Objects.h"

#include <algorithm>

// Slots are 0-based and columns 1-based, so slot 0 names prtr_TariffChangeRuleKey1.
QString RuleColumn(int slot) { return QStringLiteral("prtr_TariffChangeRuleKey") + QString::number(slot + 1); }

LineRuleKeys PackRuleKeys(const LineRuleKeys& keys) {
    // Keys above 0 move to the front in their order and the remaining slots stay 0, e.g. 0, 7, 0,
    // 9 packs to 7, 9 followed by zeros.
    LineRuleKeys out{};
    int next = 0;
    for (qint64 k : keys)
        if (k > 0) out[next++] = k;
    return out;
}

QStringList LineDiscountLogic::ruleSql() const {
    return {QStringLiteral("select * FROM _TariffChangeRules"), QStringLiteral("where tcr_Disabled = 0"),
            m_session.rights().allow(Right::DirectTax) ? QStringLiteral("and tcr_ResultKind >= 0")
                                                       : QStringLiteral("and tcr_ResultKind <> 2"),
            QStringLiteral("order by tcr_order")};
}

QList<TariffRule> LineDiscountLogic::loadRules(Connection& connection) const {
    Dataset q(&connection);
    q.setSql(ruleSql());
    q.open();
    QList<TariffRule> rules;
    for (q.first(); !q.eof(); q.next())
        rules.append({q.field(QStringLiteral("tcr_key")).asInt(), q.field(QStringLiteral("tcr_name")).asString(),
                      q.field(QStringLiteral("tcr_percent")).asFloat(),
                      int(q.field(QStringLiteral("tcr_ResultKind")).asInt())});
    return rules;
}

QList<bool> LineDiscountLogic::ticksFor(const QList<TariffRule>& rules, const LineRuleKeys& keys) {
    QList<bool> ticks(rules.size(), false);
    for (qint64 k : keys) {
        if (k <= 0) continue;
        for (int i = 0; i < rules.size(); ++i)
            if (rules[i].key == k && !ticks[i] && mayTick(ticks)) ticks[i] = true;
    }
    return ticks;
}

LineRuleKeys LineDiscountLogic::tickedKeys(const QList<TariffRule>& rules, const QList<bool>& ticks) {
    LineRuleKeys out{};
    int next = 0;
    // Ticked rules fill the slots in list order. Any beyond MaxLineRules are dropped, and unused
    // slots stay 0.
    for (int i = 0; i < rules.size() && i < ticks.size() && next < MaxLineRules; ++i)
        if (ticks[i]) out[next++] = rules[i].key;
    return out;
}

bool LineDiscountLogic::mayTick(const QList<bool>& ticks) {
    return std::count(ticks.cbegin(), ticks.cend(), true) < MaxLineRules;
}

DiscountTotals LineDiscountLogic::compute(const QList<TariffRule>& rules, const QList<bool>& ticks, qint64 linePrice) {
    DiscountTotals t;
    // Only the entries both lists have are used, so a length mismatch ignores the extra entries.
    const int n = int(std::min(rules.size(), ticks.size()));
    for (int i = 0; i < n; ++i)
        if (ticks[i] && rules[i].kind == int(TariffRuleResult::Discount))
            t.discount += PercentOf(rules[i].percent, linePrice);
    // Taxes run in a second pass on the price less the whole discount, so a tax rule sees every
    // ticked discount wherever it stands in the list. Rules of any other kind add nothing.
    for (int i = 0; i < n; ++i)
        if (ticks[i] && rules[i].kind == int(TariffRuleResult::Tax))
            t.tax += PercentOf(rules[i].percent, linePrice - t.discount);
    return t;
}
