/*
 * Builds a sample proforma as report data: a single header row under "mFactor" and its line rows
 * under "fFactor". The goods lines cycle through four fixed sample goods. Each line's price,
 * discount and tax are added into running totals, and those totals become the header's sums so
 * header and lines agree. A management discount line is appended after the goods lines. With
 * `lines` 0 or less, the loop adds nothing and only the discount line remains under "fFactor".
 */
#pragma once

#include "report/ReportData.h"

// A proforma as the printing window publishes it: the header row "mFactor" and its lines "fFactor" (goods
// lines with val 1, then a management discount line with val 2). `lines` goods lines; amounts add up.
inline report::ReportData ProformaData(int lines = 3) {
    using report::ReportData;
    struct Goods {
        const char16_t* code;
        const char16_t* name;
        double quantity;
        double unitPrice;
        double discount;
    };
    // The four sample goods. Lines beyond four wrap around through i % 4, so lines = 5 repeats the
    // first good with Orders 5.
    const Goods goods[] = {
        {u"10215", u"تشک طبی فنری مدل رویال ۱۶۰×۲۰۰", 1, 128500000, 12850000},
        {u"20431", u"بالش طبی مموری فوم", 2, 4750000, 0},
        {u"30112", u"روتختی دونفره نخی", 1, 9200000, 920000},
        {u"10877", u"تشک فوم سخت مدل پرستیژ ۹۰×۲۰۰", 3, 61300000, 6130000},
    };
    QList<ReportData::Row> rows;
    // Running sums over the goods lines only; the discount line is kept out of them and enters
    // `net` separately.
    double price = 0, discount = 0, tax = 0;
    for (int i = 0; i < lines; ++i) {
        const Goods& g = goods[i % 4];
        const double linePrice = g.quantity * g.unitPrice;
        // Tax is 10% of the price after discount, rounded to a whole amount. For the first good:
        // (128,500,000 − 12,850,000) × 0.10 = 11,565,000.
        const double lineTax = std::round((linePrice - g.discount) * 0.10);
        price += linePrice;
        discount += g.discount;
        tax += lineTax;
        rows << ReportData::Row{{u"val"_qs, 1},
                                {u"Orders"_qs, i + 1},
                                {u"mat_Code"_qs, QString::fromUtf16(g.code)},
                                {u"mat_Name"_qs, QString::fromUtf16(g.name)},
                                {u"ut_Name"_qs, u"عدد"_qs},
                                {u"prtr_Amount"_qs, g.quantity},
                                {u"prtr_UnitPrice"_qs, g.unitPrice},
                                {u"prtr_Price"_qs, linePrice},
                                {u"prtr_DirectDiscount"_qs, g.discount},
                                {u"prtr_DirectTax"_qs, lineTax},
                                {u"net_Price"_qs, linePrice - g.discount + lineTax},
                                {u"prtr_Desc"_qs, i == 0 ? u"رنگ کرم"_qs : QString()},
                                {u"stocksName"_qs, u"انبار مرکزی"_qs},
                                {u"tar_Name"_qs, u"تعرفه فروشگاهی"_qs},
                                {u"prtr_TransKind"_qs, 0}};
    }
    // The discount line carries positive price and unit price but a negative net_Price and
    // prtr_TransKind −1, so readers can tell it apart from goods lines, which have kind 0.
    const double boss = 1500000;
    rows << ReportData::Row{{u"val"_qs, 2},
                            {u"Orders"_qs, 1},
                            {u"mat_Code"_qs, QString()},
                            {u"mat_Name"_qs, u"تخفیف مدیریت"_qs},
                            {u"prtr_Amount"_qs, 1},
                            {u"prtr_UnitPrice"_qs, boss},
                            {u"prtr_Price"_qs, boss},
                            {u"prtr_DirectDiscount"_qs, 0},
                            {u"prtr_DirectTax"_qs, 0},
                            {u"net_Price"_qs, -boss},
                            {u"prtr_TransKind"_qs, -1}};
    // With the default 3 lines: 147,200,000 − 13,770,000 − 1,500,000 + 13,343,000 = 145,273,000.
    const double net = price - discount - boss + tax;
    const ReportData::Row header{
        {u"pr_Key"_qs, 4711},
        {u"dpt_Num"_qs, 12},
        {u"dpt_Name"_qs, u"فروشگاه ونک"_qs},
        {u"sc_address"_qs, u"تهران، میدان ونک، خیابان ملاصدرا، پلاک ۲۴"_qs},
        {u"pr_Series"_qs, 1403},
        {u"pr_Num"_qs, 10482},
        {u"sdate"_qs, u"1403/05/21"_qs},
        {u"pr_CustKey"_qs, 5521},
        {u"ic_Code"_qs, u"310457"_qs},
        {u"ic_Name"_qs, u"مهدی رضایی"_qs},
        {u"det_OtherName"_qs, u"آقای مهدی رضایی"_qs},
        {u"det_GovCode"_qs, u"0071234567"_qs},
        {u"pr_DeliveryAddr"_qs,
         u"تهران، سعادت‌آباد، خیابان سرو غربی، کوچه نهم، پلاک ۷"_qs},
        {u"pr_Desc"_qs, u"تحویل درب منزل"_qs},
        {u"sk_Name"_qs, u"فروش نقدی"_qs},
        {u"pm_Name"_qs, u"نقد و کارت"_qs},
        {u"u_name"_qs, u"سارا احمدی"_qs},
        {u"ipart_num"_qs, 8831},
        {u"prtr_Price"_qs, price},
        {u"prtr_DirectDiscount"_qs, discount},
        {u"bossdiscount"_qs, boss},
        {u"prtr_DirectTax"_qs, tax},
        {u"net_Price"_qs, net},
        {u"cust_pay"_qs, 100000000},
        {u"flags"_qs, u"2"_qs}};
    // The header goes in as a one-row list; the lines keep their order, goods first and the
    // discount line last.
    ReportData data;
    data.setRows(u"mFactor"_qs, {header});
    data.setRows(u"fFactor"_qs, rows);
    return data;
}
