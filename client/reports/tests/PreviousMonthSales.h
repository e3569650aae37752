/*
 * Inserts ten proformas dated in the Solar month before `today`, all in one UnitOfWork that is
 * committed at the end. Each proforma adds three statements: the header, one line and a
 * sh_relations row. Each Solar day is converted to a Gregorian date text with dashes and a zero
 * time before insert.
 */
#pragma once
// Sales of both demo shops in the Solar month before `today`, added to a test's own gateway copy of the demo
// (the shared demo keeps its proformas in the current month): ten proformas, keys 8001-8010, days 2 .. 29,
// states 0 to 4, one line each at the general tariff with VAT 10 %.

#include "core/SolarDate.h"
#include "db/Connection.h"
#include "db/UnitOfWork.h"
#include "reports/SalesGlanceLogic.h"

#include <QString>

inline void AddPreviousMonthSales(Connection& conn, const QString& today) {
    // If today is not a date, MonthOfDate gives {0, 0} and the dates fall in {-1, 12}.
    const SolarMonth prev = PreviousMonth(MonthOfDate(today));
    struct Row {
        int key, dept, day, cust;
        const char* flags;
        int mat, qty;
        qint64 price, disc;  // rials / 100
    };
    // No day is above 29, so every row fits in any previous month, including a 29-day Esfand.
    const Row rows[] = {
        {8001, 2, 2, 301, "3", 1, 1, 1250000, 62500}, {8002, 2, 5, 302, "2", 2, 1, 1450000, 0},
        {8003, 3, 6, 304, "2", 3, 2, 900000, 0},      {8004, 2, 9, 303, "3", 4, 4, 45000, 0},
        {8005, 3, 11, 305, "0", 1, 1, 1250000, 0},    {8006, 2, 14, 301, "2", 3, 1, 900000, 45000},
        {8007, 3, 18, 304, "3", 2, 1, 1450000, 0},    {8008, 2, 23, 302, "1", 1, 1, 1250000, 0},
        {8009, 2, 27, 303, "4", 2, 1, 1450000, 0},    {8010, 3, 29, 305, "2", 4, 6, 45000, 0},
    };
    UnitOfWork unit(conn);
    for (const Row& r : rows) {
        const QString day =
            SolarToGregorian(SolarDay(prev, r.day)).replace(u'/', u'-') + QStringLiteral(" 00:00:00.000");
        // Gross is price times quantity, and tax is a tenth of gross less discount, with integer
        // division. Key 8004: 45000*4 = 180000 and tax 18000; key 8001: 1250000-62500 = 1187500
        // and tax 118750.
        const qint64 gross = r.price * r.qty;
        unit.add(
            QStringLiteral(
                "insert into _Proformas (pr_key, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_SalesKindKey,"
                " pr_SalesCenterKey, pr_DeliveryCondKey, pr_PaymentMethodKey, pr_DeliveryAddr, pr_Desc, pr_OCNationalId2)"
                " values (:k, :dept, :y, :k, :d, :cust, 1, :dept, 1, 1, '', N'فروش ماه گذشته', :flags)"),
            {{QStringLiteral("k"), r.key},
             {QStringLiteral("dept"), r.dept},
             {QStringLiteral("y"), prev.year},
             {QStringLiteral("d"), day},
             {QStringLiteral("cust"), r.cust},
             {QStringLiteral("flags"), QString::fromLatin1(r.flags)}});
        unit.add(
            QStringLiteral(
                "insert into _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey,"
                " prtr_UnitPrice, prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_PaymentMethodKey, prtr_Inserter,"
                " prtr_OtherNum) values (:k, 1024, :m, :q, :m, :p, :g, :disc, :tax, 1, 101, 10)"),
            {{QStringLiteral("k"), r.key},
             {QStringLiteral("m"), r.mat},
             {QStringLiteral("q"), r.qty},
             {QStringLiteral("p"), r.price},
             {QStringLiteral("g"), gross},
             {QStringLiteral("disc"), r.disc},
             {QStringLiteral("tax"), (gross - r.disc) / 10}});
        // Each proforma also gets a sh_relations row with its key.
        unit.add(QStringLiteral("insert into sh_relations (prkey) values (:k)"), {{QStringLiteral("k"), r.key}});
    }
    unit.commit();
}
