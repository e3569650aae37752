-- Synthetic volume for benchmarks, on top of the organisation: N proformas (temp.scale_n) over the
-- year so far, N/3 customers, 1 to 5 lines each (3 on average), requests for every proforma past
-- editing, payments booked with vouchers, invoices for the settled ones, and N/50 transfers.
-- Everything is set-based and derived arithmetically from the row number, so it is reproducible.

CREATE TEMP TABLE scale_seq (i INTEGER PRIMARY KEY);
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < (SELECT n FROM temp.scale_n))
INSERT INTO scale_seq SELECT i FROM s;
CREATE TEMP TABLE scale_cfg AS
SELECT n, max(1, n / 3) AS customers, max(1, n / 50) AS transfers,
       seed_iso(seed_year() || '/01/01') AS ystart,
       CAST(julianday(seed_date(0)) - julianday(seed_iso(seed_year() || '/01/01')) AS int) + 1 AS span
FROM temp.scale_n;

-- Customers alternate between the two shops; codes are given here so the triggers stay idle.
INSERT INTO _AddressBook (ab_key, ab_Name, ab_SurnameFirm, ab_NationalId, ab_CellPhoneNum, ab_PostalCode, ab_Address,
                          ab_Gender, ab_IsFirm, ab_GUID)
SELECT 1000 + i, 'مشتری', 'شماره ' || i, printf('%010d', 1000000 + i), printf('0912%07d', i), printf('19%08d', i),
       'تهران، نشانی ' || i, 1 + i % 2, CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END,
       printf('00000000-0000-4000-8000-%012d', i)
FROM scale_seq, scale_cfg WHERE i <= customers;
INSERT INTO _Dets (det_Key, det_ParentKey, det_Num, det_code, det_Name, det_OtherName, det_GovCode, det_Dept, det_RC1,
                   det_AddressBookKey)
SELECT 1000 + i, 3 + i % 2, (i + 1) / 2, printf('%s%04d', CASE i % 2 WHEN 0 THEN '1002' ELSE '1003' END, (i + 1) / 2),
       'مشتری شماره ' || i, 'تهران، نشانی ' || i, printf('0912%07d', i), 2 + i % 2, 1, 1000 + i
FROM scale_seq, scale_cfg WHERE i <= customers;
INSERT INTO _InvCenters (ic_Key, ic_DetKey, ic_ParentKey, ic_Num, ic_code, ic_Name, ic_OName, ic_Roles, ic_SalesCalcGroupKey)
SELECT 1000 + i, 1000 + i, 200 + 100 * (i % 2), (i + 1) / 2, printf('%d%04d', 2 + i % 2, (i + 1) / 2),
       'مشتری شماره ' || i, 'تهران، نشانی ' || i, 5, CASE WHEN i % 11 = 0 THEN 1 END
FROM scale_seq, scale_cfg WHERE i <= customers;

-- Proformas: states 1 (20 %), 2 (40 %), 3 (30 %), 4 (10 %); the shop is the customer's.
INSERT INTO _Proformas (pr_key, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_SalesKindKey, pr_SalesCenterKey,
                        pr_DeliveryCondKey, pr_PaymentMethodKey, pr_DeliveryAddr, pr_Desc, pr_OCNationalId2)
SELECT i, 2 + c % 2, seed_year(), i, date(ystart, '+' || ((i - 1) * span / n) || ' days') || ' 00:00:00.000',
       1000 + c, 1, 2 + c % 2, 1 + i % 2, 1 + (i % 7 = 0), '', '',
       CASE WHEN i % 10 < 2 THEN '1' WHEN i % 10 < 6 THEN '2' WHEN i % 10 < 9 THEN '3' ELSE '4' END
FROM (SELECT i, 1 + (i * 7919) % customers AS c FROM scale_seq, scale_cfg), scale_cfg;
INSERT INTO sh_relations (prkey, prinvkey)
SELECT pr_key, CASE WHEN pr_OCNationalId2 <> '1' THEN pr_key END FROM _Proformas WHERE pr_key <= (SELECT n FROM scale_cfg);

-- Lines at the general tariff (tariff line k is goods k), every third proforma with the 5 % cash
-- discount, all with 10 % VAT; issued from the central store.
WITH lines AS (
  SELECT p.i, k.k, 1 + (p.i + k.k) % 5 AS m, 1 + (p.i * k.k) % 3 AS q
  FROM scale_seq p
  JOIN (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) k ON k.k <= 1 + p.i % 5
), priced AS (
  SELECT l.*, tl.tarl_UnitPrice AS price,
         CASE WHEN l.i % 3 = 0 THEN tl.tarl_UnitPrice * l.q * 0.05 ELSE 0 END AS disc
  FROM lines l JOIN _TariffLines tl ON tl.tarl_Key = l.m
)
INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey, prtr_UnitPrice,
                              prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_PaymentMethodKey, prtr_Inserter,
                              prtr_OtherNum, prtr_TariffChangeRuleKey1)
SELECT i, 1024 * k, m, q, m, price, price * q, disc, round((price * q - disc) * 0.1), 1, 101 + i % 2, 10,
       CASE WHEN disc > 0 THEN 1 ELSE 4 END
FROM priced ORDER BY i, k;

-- Requests (key = proforma key) for every proforma past editing; lines reserved unless made to order.
INSERT INTO _InvPreArts (ipart_key, ipart_num, ipart_Series, ipart_Date, ipart_Dept, ipart_PrKey, ipart_CustKey, ipart_Desc)
SELECT pr_key, pr_key, pr_Series, pr_Date, pr_Dept, pr_key, pr_CustKey, 'درخواست انبار پیش فاکتور ' || pr_Num
FROM _Proformas WHERE pr_OCNationalId2 <> '1' AND pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO _InvPreTranses (iptr_Order, iptr_InvPreArtKey, iptr_MatKey, iptr_Reserved, iptr_Amount, iptr_StockKey,
                            iptr_PrTransKey)
SELECT t.prtr_Order, t.prtr_ProformaKey, t.prtr_MatKey, t.prtr_MatKey <> 5, t.prtr_Amount, t.prtr_OtherNum, t.prtr_Key
FROM _ProformaTranses t JOIN _InvPreArts a ON a.ipart_key = t.prtr_ProformaKey ORDER BY t.prtr_Key;

-- Payments of proformas in states 2 and 3: the whole net, split card / cheque on even keys; a
-- cash advance without voucher on proformas still being edited.
CREATE TEMP TABLE scale_net AS
SELECT prtr_ProformaKey AS pr, CAST(round(sum(prtr_Price - prtr_DirectDiscount + prtr_DirectTax) * 100) AS int) AS net
FROM _ProformaTranses WHERE prtr_ProformaKey <= (SELECT n FROM scale_cfg) GROUP BY prtr_ProformaKey;
INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, paybpkey, ChOwner,
                            payartkey, insert_user, insert_date)
SELECT p.pr_key, 1, 1, 0, CASE WHEN p.pr_key % 2 = 0 THEN net.net * 6 / 10 ELSE net.net END, c.sdate, '' || p.pr_key, '',
       CASE p.pr_Dept WHEN 2 THEN 6 ELSE 8 END, 1, 4000000 + 2 * p.pr_key, p.pr_Dept, c.sdate
FROM _Proformas p JOIN scale_net net ON net.pr = p.pr_key JOIN sh_Calendar c ON c.gdate = substr(p.pr_Date, 1, 10)
WHERE p.pr_OCNationalId2 IN ('2', '3')
UNION ALL
SELECT p.pr_key, 2, 2, 0, net.net - net.net * 6 / 10, c.sdate, 'CH' || p.pr_key, '', 0, 1, 4000001 + 2 * p.pr_key,
       p.pr_Dept, c.sdate
FROM _Proformas p JOIN scale_net net ON net.pr = p.pr_key JOIN sh_Calendar c ON c.gdate = substr(p.pr_Date, 1, 10)
WHERE p.pr_OCNationalId2 IN ('2', '3') AND p.pr_key % 2 = 0
UNION ALL
SELECT p.pr_key, 1, 1, 0, 1000000, c.sdate, '0', 'پیش پرداخت', CASE p.pr_Dept WHEN 2 THEN 7 ELSE 9 END, 1, 0, p.pr_Dept,
       c.sdate
FROM _Proformas p JOIN sh_Calendar c ON c.gdate = substr(p.pr_Date, 1, 10)
WHERE p.pr_OCNationalId2 = '1' AND p.pr_key <= (SELECT n FROM scale_cfg);

-- Their vouchers: shop account or cheque document on the debit line, the customer on the credit.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator)
SELECT cp.payartkey, cp.payartkey, seed_year(), p.pr_Date, 1, 1, p.pr_Dept, 'واریز پیش فاکتور ' || p.pr_Num, 1
FROM sh_CustomerPay cp JOIN _Proformas p ON p.pr_key = cp.prkey WHERE cp.payartkey >= 4000000;
INSERT INTO _CFCDocs (cfcd_key, cfcd_Kind, cfcd_Num, cfcd_DueDate, cfcd_Amount, cfcd_DetKey, cfcd_OwnerKey)
SELECT cp.payartkey, 1, cp.payfishno, a.art_date, cp.payamount / 100.0, ic.ic_DetKey, 1
FROM sh_CustomerPay cp JOIN _Arts a ON a.art_key = cp.payartkey JOIN _Proformas p ON p.pr_key = cp.prkey
JOIN _InvCenters ic ON ic.ic_Key = p.pr_CustKey
WHERE cp.payartkey >= 4000000 AND cp.paytype = 2;
INSERT INTO _Transes (tr_ArtKey, tr_Order, tr_AccKey, tr_Deb, tr_Cre, tr_OrgArtKey, tr_CFCDocKey, tr_Desc, tr_DueNum,
                      tr_DueDate, tr_DetKey1)
SELECT cp.payartkey, 1024, CASE cp.paytype WHEN 2 THEN 104 ELSE 101 END, cp.payamount / 100.0, 0, cp.payartkey,
       CASE cp.paytype WHEN 2 THEN cp.payartkey END, a.art_Desc, cp.payfishno, a.art_date,
       CASE cp.paytype WHEN 2 THEN 12 ELSE cp.paybpkey END
FROM sh_CustomerPay cp JOIN _Arts a ON a.art_key = cp.payartkey WHERE cp.payartkey >= 4000000
UNION ALL
SELECT cp.payartkey, 2048, 103, 0, cp.payamount / 100.0, cp.payartkey, NULL, a.art_Desc, cp.payfishno, a.art_date,
       ic.ic_DetKey
FROM sh_CustomerPay cp JOIN _Arts a ON a.art_key = cp.payartkey JOIN _Proformas p ON p.pr_key = cp.prkey
JOIN _InvCenters ic ON ic.ic_Key = p.pr_CustKey WHERE cp.payartkey >= 4000000;

-- Sales invoices of the settled proformas, with their lines.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator)
SELECT 2000000 + pr_key, 2000000 + pr_key, seed_year(), pr_Date, pr_key % 2, 3, pr_Dept, 'فاکتور فروش ' || pr_Num, 1
FROM _Proformas WHERE pr_OCNationalId2 = '3' AND pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO _SalesArts (sart_ArtKey, sart_Num, sart_Series, sart_OCEcoCode, sart_DocKind, sart_CustKey, sart_PrKey)
SELECT 2000000 + pr_key, pr_Num, pr_Series, pr_key % 3, 0, pr_CustKey, pr_key
FROM _Proformas WHERE pr_OCNationalId2 = '3' AND pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO _SalesTranses (str_ArtKey, str_Order, str_MatKey, str_Amount, str_UnitPrice, str_price, str_directdiscount,
                           str_DirectTax, str_PrTransKey)
SELECT 2000000 + t.prtr_ProformaKey, t.prtr_Order, t.prtr_MatKey, t.prtr_Amount,
       (t.prtr_Price - t.prtr_DirectDiscount) / t.prtr_Amount, t.prtr_Price - t.prtr_DirectDiscount, 0, t.prtr_DirectTax,
       t.prtr_Key
FROM _ProformaTranses t JOIN _SalesArts s ON s.sart_ArtKey = 2000000 + t.prtr_ProformaKey ORDER BY t.prtr_Key;

-- Transfers from the central store to the shops, every other one received and paired.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_RefNum, art_Dept, art_Desc, art_Creator)
SELECT 3000000 + 2 * i, 3000000 + 2 * i, seed_year(), date(ystart, '+' || ((i - 1) * span / transfers) || ' days') || ' 00:00:00.000',
       1, 2, CASE WHEN i % 2 = 0 THEN 3000001 + 2 * i END, 1, 'حواله انتقال ' || i, 1
FROM scale_seq, scale_cfg WHERE i <= transfers
UNION ALL
SELECT 3000001 + 2 * i, 3000001 + 2 * i, seed_year(), date(ystart, '+' || ((i - 1) * span / transfers) || ' days') || ' 00:00:00.000',
       1, 2, 3000000 + 2 * i, 2 + i % 2, 'رسید انتقال ' || i, 1
FROM scale_seq, scale_cfg WHERE i <= transfers AND i % 2 = 0;
INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey, iart_InvCenterKey, iart_TargetStockKey)
SELECT 3000000 + 2 * i, 100 + i, 13, 10, 92 + i % 2, CASE i % 2 WHEN 0 THEN 21 ELSE 31 END
FROM scale_seq, scale_cfg WHERE i <= transfers
UNION ALL
SELECT 3000001 + 2 * i, 100 + i, 14, CASE i % 2 WHEN 0 THEN 21 ELSE 31 END, 91, NULL
FROM scale_seq, scale_cfg WHERE i <= transfers AND i % 2 = 0;
INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount)
SELECT ia.iart_ArtKey, 1024 * k.k, 1 + (ia.iart_Num + k.k) % 4, 1 + k.k
FROM _InvArts ia JOIN (SELECT 1 AS k UNION ALL SELECT 2) k WHERE ia.iart_ArtKey >= 3000000
ORDER BY ia.iart_ArtKey, k.k;

DROP TABLE temp.scale_seq;
DROP TABLE temp.scale_cfg;
DROP TABLE temp.scale_net;
ANALYZE;
