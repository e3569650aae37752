-- Sales of the previous Solar month for the commission report and the "sales at a glance" window, which
-- compares a month with the one before; the dashboard menu item for the shops; commission steps of a
-- third shop that has no sales. Keys 8001-8099 of _Proformas.
--
-- Day d of the previous month is built from today's Solar date (Farvardin -> Esfand of the year before);
-- days above 29 are not used, so every month (Esfand included) has them.
CREATE TEMP TABLE demo_prev AS
SELECT CASE WHEN substr(s, 6, 2) = '01' THEN CAST(substr(s, 1, 4) AS int) - 1 ELSE CAST(substr(s, 1, 4) AS int) END AS y,
       CASE WHEN substr(s, 6, 2) = '01' THEN 12 ELSE CAST(substr(s, 6, 2) AS int) - 1 END AS m
FROM (SELECT seed_sdate(0) AS s);

-- k, shop, day, customer, payment method, state, goods, amount, unit price (rials / 100), cash discount.
CREATE TEMP TABLE demo_prev_pr (k INTEGER PRIMARY KEY, dept, d, cust, pm, flags, mat, qty, price, disc);
INSERT INTO demo_prev_pr VALUES
  (8001, 2, 2,  301, 1, '3', 1, 1, 1250000, 62500),
  (8002, 2, 5,  302, 1, '2', 2, 1, 1450000, 0),
  (8003, 3, 6,  304, 1, '2', 3, 2, 900000,  0),
  (8004, 2, 9,  303, 2, '3', 4, 4, 45000,   0),
  (8005, 3, 11, 305, 1, '0', 1, 1, 1250000, 0),
  (8006, 2, 14, 301, 1, '2', 3, 1, 900000,  45000),
  (8007, 3, 18, 304, 1, '3', 2, 1, 1450000, 0),
  (8008, 2, 23, 302, 1, '1', 1, 1, 1250000, 0),
  (8009, 2, 27, 303, 1, '4', 2, 1, 1450000, 0),
  (8010, 3, 29, 305, 1, '2', 4, 6, 45000,   0);

INSERT INTO _Proformas (pr_key, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_SalesKindKey, pr_SalesCenterKey,
                        pr_DeliveryCondKey, pr_PaymentMethodKey, pr_DeliveryAddr, pr_Desc, pr_OCNationalId2)
SELECT k, dept, y, k, seed_iso(printf('%04d/%02d/%02d', y, m, d)), cust, 1, dept, 1, pm, '', 'فروش ماه گذشته', flags
FROM demo_prev_pr, demo_prev ORDER BY k;

-- One line each, at the general tariff, with VAT 10 % on what is left after the discount.
INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey, prtr_UnitPrice,
                              prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_PaymentMethodKey, prtr_Inserter,
                              prtr_OtherNum, prtr_TariffChangeRuleKey1, prtr_TariffChangeRuleKey2)
SELECT k, 1024, mat, qty, mat, price, price * qty, disc, (price * qty - disc) / 10, pm, 99 + dept,
       CASE dept WHEN 2 THEN 21 ELSE 31 END, CASE WHEN disc > 0 THEN 1 END, 4
FROM demo_prev_pr ORDER BY k;

INSERT INTO sh_relations (prkey) SELECT k FROM demo_prev_pr ORDER BY k;

-- The settled ones are paid in full, in the shop (no voucher yet).
INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, paybpkey, ChOwner,
                            payartkey, insert_user, insert_date)
SELECT k, 1, 1, 0, ((price * qty - disc) + (price * qty - disc) / 10) * 100, printf('%04d/%02d/%02d', y, m, d),
       '0', 'تسویه ماه گذشته', CASE dept WHEN 2 THEN 6 ELSE 8 END, 1, 0, dept, printf('%04d/%02d/%02d', y, m, d)
FROM demo_prev_pr, demo_prev WHERE flags = '3' ORDER BY k;

DROP TABLE demo_prev_pr;
DROP TABLE demo_prev;

-- "گزارش پویا" for the two shops and the shop role.
INSERT INTO sh_usersmenu (USERSCODE, MENUID, PARENTID, CS_SHOW, CS_ADD, CS_EDIT, CS_DELETE, FLAGS, HAS_PARENT)
SELECT u.code, m.id, m.parent_id, 1, 1, 1, 0, 1, m.has_parent
FROM sh_menu m, (SELECT '2' AS code UNION ALL SELECT '3' UNION ALL SELECT '900') u
WHERE m.id = '4004';

-- A third shop with commission steps and no sales: the report does not list it.
INSERT INTO _depts (dpt_Num, dpt_code, dpt_Name) VALUES (8001, '8001', 'فروشگاه پاسداران');
INSERT INTO sh_Commission (dptkey, sale_amount, sale_Commission) VALUES (8001, 0, 1), (8001, 800000000, 2);
