-- Synthetic volume for benchmarks, on top of the organisation, growing with N (temp.scale_n): N
-- goods with tariffs and stock, N/3 customers, N proformas over the year so far with 1 to 5 lines
-- each, requests, deliveries, payments with and without vouchers, refunds and cancellations,
-- invoices with and without VAT, purchase receipts and N/50 transfers with their receipts.
-- The proportions are listed in docs/server-objects.md. Everything is set-based and derived
-- arithmetically from the row number, so it is reproducible.

-- Stock balances are rebuilt once at the end (see 46_stock.sql): their refresh waits until then.
INSERT INTO sh_StockBalanceQueue (stock, mat) VALUES (NULL, NULL);

CREATE TEMP TABLE scale_seq (i INTEGER PRIMARY KEY);
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < (SELECT n FROM temp.scale_n))
INSERT INTO scale_seq SELECT i FROM s;
CREATE TEMP TABLE scale_cfg AS
SELECT n, max(1, n / 3) AS customers, max(1, n / 50) AS transfers, max(20, n) AS goods, max(1, n / 100) AS purchases,
       seed_iso(seed_year() || '/01/01') AS ystart,
       CAST(julianday(seed_date(0)) - julianday(seed_iso(seed_year() || '/01/01')) AS int) + 1 AS span
FROM temp.scale_n;

-- Goods 1000 + g: every 20th not for sale, every 50th (offset 25) disabled, every 50th made to
-- order. Names of a few families and sizes, so that a name search finds many of them.
CREATE TEMP TABLE scale_goods AS
SELECT i AS g, 1000 + i AS mat_key, 100000 + ((i * 7919) % 400) * 5000 AS price
FROM scale_seq, scale_cfg WHERE i <= goods;
INSERT INTO _Mats (mat_key, mat_code, mat_name, mat_unit, mat_IsSellable, mat_IsService, mat_cdc, mat_PartNum, mat_OName)
SELECT mat_key, printf('2%06d', g),
       CASE g % 6 WHEN 0 THEN 'تشک طبی' WHEN 1 THEN 'تشک فنری' WHEN 2 THEN 'بالش' WHEN 3 THEN 'روکش تشک'
                  WHEN 4 THEN 'تخت' ELSE 'لحاف' END || ' مدل ' || g || ' ' ||
       CASE g % 4 WHEN 0 THEN '90×200' WHEN 1 THEN '120×200' WHEN 2 THEN '160×200' ELSE '180×200' END,
       1 + (g % 6 < 2), CASE WHEN g % 20 = 0 THEN 0 ELSE 1 END, 1, CASE WHEN g % 50 = 25 THEN 1 ELSE 0 END,
       printf('27100%08d', g), 'کالای شماره ' || g
FROM scale_goods;
INSERT INTO sh_mats (sh_matkey) SELECT mat_key FROM scale_goods WHERE g % 50 = 7;
-- Tariff lines: every good on the general tariff, every 10th on the festival one, every 20th on
-- the dealers' one, every 5th on last year's.
INSERT INTO _TariffLines (tarl_Key, tarl_TariffKey, tarl_MatKey, tarl_UnitPrice, tarl_Disabled)
SELECT 1000000 + g, 1, mat_key, price, 0 FROM scale_goods
UNION ALL SELECT 20000000 + g, 2, mat_key, price * 9 / 10, 0 FROM scale_goods WHERE g % 10 = 1
UNION ALL SELECT 30000000 + g, 3, mat_key, price * 85 / 100, 0 FROM scale_goods WHERE g % 20 = 2
UNION ALL SELECT 40000000 + g, 4, mat_key, price * 8 / 10, 0 FROM scale_goods WHERE g % 5 = 3;
-- Opening stock of every good in the central store and of every 4th in the shop stores, and
-- N/100 purchase receipts of 10 lines into the central store.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator)
SELECT 50000000 + s.k, 50000000 + s.k, seed_year(), ystart, 1, 2, s.dept, 'موجودی اول دوره انبار ' || s.st, 1
FROM (SELECT 1 AS k, 10 AS st, 1 AS dept UNION ALL SELECT 2, 21, 2 UNION ALL SELECT 3, 31, 3) s, scale_cfg;
INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey)
VALUES (50000001, 2, 1, 10), (50000002, 2, 1, 21), (50000003, 2, 1, 31);
INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount)
SELECT 50000001, g, mat_key, 20 + g % 30 FROM scale_goods
UNION ALL SELECT 50000002 + g % 2, g, mat_key, 2 + g % 5 FROM scale_goods WHERE g % 4 = 0;
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator)
SELECT 51000000 + i, 51000000 + i, seed_year(), date(ystart, '+' || ((i - 1) * span / purchases) || ' days') || ' 00:00:00.000',
       1, 2, 1, 'رسید خرید ' || i, 1
FROM scale_seq, scale_cfg WHERE i <= purchases;
INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey)
SELECT 51000000 + i, 100 + i, 2, 10 FROM scale_seq, scale_cfg WHERE i <= purchases;
INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount)
SELECT 51000000 + p.i, 1024 * k.i, 1001 + (p.i * 37 + k.i * 7919) % goods, 5 + k.i
FROM scale_seq p, scale_seq k, scale_cfg WHERE p.i <= purchases AND k.i <= 10
ORDER BY p.i, k.i;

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
-- Their kept totals are computed once at the end: while they are absent, the triggers of the lines,
-- payments and vouchers below find nothing to update.
DELETE FROM sh_ProformaTotals WHERE pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO sh_relations (prkey, prinvkey)
SELECT pr_key, CASE WHEN pr_OCNationalId2 <> '1' THEN pr_key END FROM _Proformas WHERE pr_key <= (SELECT n FROM scale_cfg);

-- Lines at the general tariff, every third proforma with the 5 % cash discount, all with 10 % VAT.
-- Half the lines are on the best-selling twentieth of the goods, the rest anywhere; goods not for
-- sale or disabled are replaced by their neighbour. Every fourth line is issued from the shop's
-- own store, the others from the central store.
WITH lines AS (
  SELECT p.i, k.k, 1 + (p.i * k.k) % 3 AS q,
         CASE WHEN (p.i + k.k) % 2 = 0 THEN 1 + (p.i * 31 + k.k * 17) % max(1, c.goods / 20)
              ELSE 1 + (p.i * 7919 + k.k * 104729) % c.goods END AS g0
  FROM scale_seq p, scale_cfg c
  JOIN (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5) k ON k.k <= 1 + p.i % 5
  WHERE p.i <= c.n
), priced AS (
  SELECT l.i, l.k, l.q, sg.mat_key AS m, sg.g, sg.price,
         CASE WHEN l.i % 3 = 0 THEN sg.price * l.q * 0.05 ELSE 0 END AS disc
  FROM lines l JOIN scale_goods sg ON sg.g = CASE WHEN l.g0 % 20 = 0 OR l.g0 % 50 = 25 THEN l.g0 - 1 ELSE l.g0 END
)
INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey, prtr_UnitPrice,
                              prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_PaymentMethodKey, prtr_Inserter,
                              prtr_OtherNum, prtr_TariffChangeRuleKey1)
SELECT pr.i, 1024 * pr.k, pr.m, pr.q, 1000000 + pr.g, pr.price, pr.price * pr.q, pr.disc,
       round((pr.price * pr.q - pr.disc) * 0.1), 1, 101 + pr.i % 2,
       CASE WHEN (pr.i + pr.k) % 4 = 0 THEN (SELECT CASE p.pr_Dept WHEN 2 THEN 21 ELSE 31 END FROM _Proformas p WHERE p.pr_key = pr.i)
            ELSE 10 END,
       CASE WHEN pr.disc > 0 THEN 1 ELSE 4 END
FROM priced pr ORDER BY pr.i, pr.k;

-- Requests (key = proforma key) for every proforma past editing; lines reserved unless made to order.
INSERT INTO _InvPreArts (ipart_key, ipart_num, ipart_Series, ipart_Date, ipart_Dept, ipart_PrKey, ipart_CustKey, ipart_Desc)
SELECT pr_key, pr_key, pr_Series, pr_Date, pr_Dept, pr_key, pr_CustKey, 'درخواست انبار پیش فاکتور ' || pr_Num
FROM _Proformas WHERE pr_OCNationalId2 <> '1' AND pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO _InvPreTranses (iptr_Order, iptr_InvPreArtKey, iptr_MatKey, iptr_Reserved, iptr_Amount, iptr_StockKey,
                            iptr_PrTransKey)
SELECT t.prtr_Order, t.prtr_ProformaKey, t.prtr_MatKey, t.prtr_MatKey NOT IN (SELECT sh_matkey FROM sh_mats), t.prtr_Amount,
       t.prtr_OtherNum, t.prtr_Key
FROM _ProformaTranses t JOIN _InvPreArts a ON a.ipart_key = t.prtr_ProformaKey ORDER BY t.prtr_Key;

-- Settled proformas are delivered: a sales issue per proforma from each store of its lines, whose
-- lines name the request lines they deliver.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator)
SELECT DISTINCT 60000000 + 100 * p.pr_key + t.iptr_StockKey, 60000000 + 100 * p.pr_key + t.iptr_StockKey, seed_year(),
       p.pr_Date, 1, 2, p.pr_Dept, 'حواله فروش پیش فاکتور ' || p.pr_Num, 1
FROM _Proformas p JOIN _InvPreTranses t ON t.iptr_InvPreArtKey = p.pr_key
WHERE p.pr_OCNationalId2 = '3' AND p.pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey, iart_InvCenterKey, iart_PreArtKey)
SELECT DISTINCT 60000000 + 100 * p.pr_key + t.iptr_StockKey, p.pr_key, 3, t.iptr_StockKey, p.pr_CustKey, p.pr_key
FROM _Proformas p JOIN _InvPreTranses t ON t.iptr_InvPreArtKey = p.pr_key
WHERE p.pr_OCNationalId2 = '3' AND p.pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount, itr_InvPreTransKey)
SELECT 60000000 + 100 * p.pr_key + t.iptr_StockKey, t.iptr_Order, t.iptr_MatKey, t.iptr_Amount, t.iptr_Key
FROM _Proformas p JOIN _InvPreTranses t ON t.iptr_InvPreArtKey = p.pr_key
WHERE p.pr_OCNationalId2 = '3' AND p.pr_key <= (SELECT n FROM scale_cfg) ORDER BY t.iptr_Key;

-- Payments of proformas in states 2 and 3: the whole net, split card / cheque on even keys (every
-- 20th waits for its vouchers); a cash advance without voucher on proformas still being edited;
-- every 25th proforma past editing (key 3 mod 25) overpaid by 1,000,000 and refunded; every 40th
-- (key 4 mod 40, state 2) with its first line's goods cancelled.
CREATE TEMP TABLE scale_net AS
SELECT prtr_ProformaKey AS pr, CAST(round(sum(prtr_Price - prtr_DirectDiscount + prtr_DirectTax) * 100) AS int) AS net
FROM _ProformaTranses WHERE prtr_ProformaKey <= (SELECT n FROM scale_cfg) GROUP BY prtr_ProformaKey;
INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, paybpkey, ChOwner,
                            payartkey, insert_user, insert_date)
SELECT p.pr_key, 1, 1, 0, CASE WHEN p.pr_key % 2 = 0 THEN net.net * 6 / 10 ELSE net.net END, c.sdate, '' || p.pr_key, '',
       CASE p.pr_Dept WHEN 2 THEN 6 ELSE 8 END, 1, CASE WHEN p.pr_key % 20 = 2 THEN 0 ELSE 40000000 + 2 * p.pr_key END,
       p.pr_Dept, c.sdate
FROM _Proformas p JOIN scale_net net ON net.pr = p.pr_key JOIN sh_Calendar c ON c.gdate = substr(p.pr_Date, 1, 10)
WHERE p.pr_OCNationalId2 IN ('2', '3')
UNION ALL
SELECT p.pr_key, 2, 2, 0, net.net - net.net * 6 / 10, c.sdate, 'CH' || p.pr_key, '', 0, 1,
       CASE WHEN p.pr_key % 20 = 2 THEN 0 ELSE 40000001 + 2 * p.pr_key END, p.pr_Dept, c.sdate
FROM _Proformas p JOIN scale_net net ON net.pr = p.pr_key JOIN sh_Calendar c ON c.gdate = substr(p.pr_Date, 1, 10)
WHERE p.pr_OCNationalId2 IN ('2', '3') AND p.pr_key % 2 = 0
UNION ALL
SELECT p.pr_key, 1, 1, 0, 1000000, c.sdate, '0', 'پیش پرداخت', CASE p.pr_Dept WHEN 2 THEN 7 ELSE 9 END, 1, 0, p.pr_Dept,
       c.sdate
FROM _Proformas p JOIN sh_Calendar c ON c.gdate = substr(p.pr_Date, 1, 10)
WHERE p.pr_OCNationalId2 = '1' AND p.pr_key <= (SELECT n FROM scale_cfg)
UNION ALL
SELECT p.pr_key, 3 + f.flag, 1, f.flag, 1000000, c.sdate, 'R' || p.pr_key, CASE f.flag WHEN 1 THEN 'استرداد' ELSE '' END,
       CASE p.pr_Dept WHEN 2 THEN 6 ELSE 8 END, 1, 45000000 + 2 * p.pr_key + f.flag, p.pr_Dept, c.sdate
FROM _Proformas p JOIN sh_Calendar c ON c.gdate = substr(p.pr_Date, 1, 10)
JOIN (SELECT 0 AS flag UNION ALL SELECT 1) f
WHERE p.pr_OCNationalId2 IN ('2', '3') AND p.pr_key % 25 = 3 AND p.pr_key <= (SELECT n FROM scale_cfg)
UNION ALL
SELECT p.pr_key, 5, 1, 2, CAST(round(t.prtr_Price * 100) AS int), c.sdate, 'K' || p.pr_key, 'کنسلی کالا', 0, 1,
       48000000 + p.pr_key, p.pr_Dept, c.sdate
FROM _Proformas p JOIN sh_Calendar c ON c.gdate = substr(p.pr_Date, 1, 10)
JOIN _ProformaTranses t ON t.prtr_ProformaKey = p.pr_key AND t.prtr_Order = 1024
WHERE p.pr_OCNationalId2 = '2' AND p.pr_key % 40 = 4 AND p.pr_key <= (SELECT n FROM scale_cfg);

-- Their vouchers. A payment debits the shop account (or the cheque document) and credits the
-- customer; a refund the reverse; a cancellation debits sales returns and credits the customer.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator)
SELECT cp.payartkey, cp.payartkey, seed_year(), p.pr_Date, 1, 1, p.pr_Dept,
       CASE cp.payflags WHEN 0 THEN 'واریز' WHEN 1 THEN 'استرداد وجه' ELSE 'کنسلی کالا' END || ' پیش فاکتور ' || p.pr_Num, 1
FROM sh_CustomerPay cp JOIN _Proformas p ON p.pr_key = cp.prkey WHERE cp.payartkey >= 40000000;
INSERT INTO _CFCDocs (cfcd_key, cfcd_Kind, cfcd_Num, cfcd_DueDate, cfcd_Amount, cfcd_DetKey, cfcd_OwnerKey)
SELECT cp.payartkey, 1, cp.payfishno, a.art_date, cp.payamount / 100.0, ic.ic_DetKey, 1
FROM sh_CustomerPay cp JOIN _Arts a ON a.art_key = cp.payartkey JOIN _Proformas p ON p.pr_key = cp.prkey
JOIN _InvCenters ic ON ic.ic_Key = p.pr_CustKey
WHERE cp.payartkey >= 40000000 AND cp.paytype = 2;
INSERT INTO _Transes (tr_ArtKey, tr_Order, tr_AccKey, tr_Deb, tr_Cre, tr_OrgArtKey, tr_CFCDocKey, tr_Desc, tr_DueNum,
                      tr_DueDate, tr_DetKey1)
SELECT cp.payartkey, 1024, CASE WHEN cp.payflags = 2 THEN 402 WHEN cp.payflags = 1 THEN 103 WHEN cp.paytype = 2 THEN 104 ELSE 101 END,
       cp.payamount / 100.0, 0, cp.payartkey,
       CASE WHEN cp.paytype = 2 AND cp.payflags = 0 THEN cp.payartkey END, a.art_Desc, cp.payfishno, a.art_date,
       CASE WHEN cp.payflags = 1 THEN ic.ic_DetKey WHEN cp.payflags = 2 THEN NULL WHEN cp.paytype = 2 THEN 12 ELSE cp.paybpkey END
FROM sh_CustomerPay cp JOIN _Arts a ON a.art_key = cp.payartkey JOIN _Proformas p ON p.pr_key = cp.prkey
JOIN _InvCenters ic ON ic.ic_Key = p.pr_CustKey WHERE cp.payartkey >= 40000000
UNION ALL
SELECT cp.payartkey, 2048, CASE cp.payflags WHEN 1 THEN 101 ELSE 103 END, 0, cp.payamount / 100.0, cp.payartkey, NULL,
       a.art_Desc, cp.payfishno, a.art_date, CASE cp.payflags WHEN 1 THEN cp.paybpkey ELSE ic.ic_DetKey END
FROM sh_CustomerPay cp JOIN _Arts a ON a.art_key = cp.payartkey JOIN _Proformas p ON p.pr_key = cp.prkey
JOIN _InvCenters ic ON ic.ic_Key = p.pr_CustKey WHERE cp.payartkey >= 40000000;
-- The header mirrors of booked refunds and cancellations (the vouchers came after the payments).
UPDATE _Proformas SET (pr_ImpID, pr_OCNationalId) =
    (SELECT b.refunded, b.cancelled FROM sh_vwPrBooked b WHERE b.pr_Key = _Proformas.pr_key)
WHERE pr_key IN (SELECT prkey FROM sh_CustomerPay WHERE payflags <> 0);

-- Sales invoices of the settled proformas, with their lines.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator)
SELECT 20000000 + pr_key, 20000000 + pr_key, seed_year(), pr_Date, CASE WHEN pr_key % 20 = 6 THEN 0 ELSE pr_key % 2 END, 3,
       pr_Dept, 'فاکتور فروش ' || pr_Num, 1
FROM _Proformas WHERE pr_OCNationalId2 = '3' AND pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO _SalesArts (sart_ArtKey, sart_Num, sart_Series, sart_OCEcoCode, sart_DocKind, sart_CustKey, sart_PrKey)
SELECT 20000000 + pr_key, pr_Num, pr_Series, pr_key % 3, 0, pr_CustKey, pr_key
FROM _Proformas WHERE pr_OCNationalId2 = '3' AND pr_key <= (SELECT n FROM scale_cfg);
INSERT INTO _SalesTranses (str_ArtKey, str_Order, str_MatKey, str_Amount, str_UnitPrice, str_price, str_directdiscount,
                           str_DirectTax, str_PrTransKey)
SELECT 20000000 + t.prtr_ProformaKey, t.prtr_Order, t.prtr_MatKey, t.prtr_Amount,
       (t.prtr_Price - t.prtr_DirectDiscount) / t.prtr_Amount, t.prtr_Price - t.prtr_DirectDiscount, 0,
       CASE WHEN t.prtr_ProformaKey % 20 = 6 THEN 0 ELSE t.prtr_DirectTax END, t.prtr_Key
FROM _ProformaTranses t JOIN _SalesArts s ON s.sart_ArtKey = 20000000 + t.prtr_ProformaKey ORDER BY t.prtr_Key;

-- Transfers from the central store to the shops with 1 to 20 lines over all goods. Every other one
-- is received and paired; of the rest, every 10th (key 1 mod 10) has a matching receipt not yet
-- paired and every 20th (key 3 mod 20) two of them, so that detection has work.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_RefNum, art_Dept, art_Desc, art_Creator)
SELECT 30000000 + 2 * i, 30000000 + 2 * i, seed_year(), date(ystart, '+' || ((i - 1) * span / transfers) || ' days') || ' 00:00:00.000',
       1, 2, CASE WHEN i % 2 = 0 THEN 30000001 + 2 * i END, 1, 'حواله انتقال ' || i, 1
FROM scale_seq, scale_cfg WHERE i <= transfers
UNION ALL
SELECT 30000001 + 2 * i, 30000001 + 2 * i, seed_year(), date(ystart, '+' || ((i - 1) * span / transfers) || ' days') || ' 00:00:00.000',
       1, 2, CASE WHEN i % 2 = 0 THEN 30000000 + 2 * i END, 2 + i % 2, 'رسید انتقال ' || i, 1
FROM scale_seq, scale_cfg WHERE i <= transfers AND (i % 2 = 0 OR i % 10 = 1 OR i % 20 = 3)
UNION ALL
SELECT 35000000 + i, 35000000 + i, seed_year(), date(ystart, '+' || ((i - 1) * span / transfers) || ' days') || ' 00:00:00.000',
       1, 2, NULL, 2 + i % 2, 'رسید انتقال ' || i, 1
FROM scale_seq, scale_cfg WHERE i <= transfers AND i % 20 = 3;
INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey, iart_InvCenterKey, iart_TargetStockKey)
SELECT 30000000 + 2 * i, 100 + i, 13, 10, 92 + i % 2, CASE i % 2 WHEN 0 THEN 21 ELSE 31 END
FROM scale_seq, scale_cfg WHERE i <= transfers
UNION ALL
SELECT 30000001 + 2 * i, 100 + i, 14, CASE i % 2 WHEN 0 THEN 21 ELSE 31 END, 91, NULL
FROM scale_seq, scale_cfg WHERE i <= transfers AND (i % 2 = 0 OR i % 10 = 1 OR i % 20 = 3)
UNION ALL
SELECT 35000000 + i, 500000 + i, 14, 31, 91, NULL
FROM scale_seq, scale_cfg WHERE i <= transfers AND i % 20 = 3;
INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount)
SELECT t.iart_ArtKey, 1024 * k.i, 1001 + (t.n * 131 + k.i * 7919) % c.goods, 1 + (t.n + k.i) % 4
FROM (SELECT iart_ArtKey, CASE WHEN iart_ArtKey >= 35000000 THEN iart_ArtKey - 35000000
                               ELSE (iart_ArtKey - 30000000) / 2 END AS n
      FROM _InvArts WHERE iart_ArtKey >= 30000000 AND iart_ArtKey < 40000000) t
JOIN scale_cfg c JOIN scale_seq k ON k.i <= 1 + (t.n * 7) % 20
ORDER BY t.iart_ArtKey, k.i;

INSERT INTO sh_ProformaTotals (pr_key, gross, disc, tax, boss, cust_pay, u_name)
SELECT pr_key, gross, disc, tax, boss, cust_pay, u_name FROM sh_vwPrTotalsCalc WHERE pr_key <= (SELECT n FROM scale_cfg);

INSERT OR REPLACE INTO sh_StockBalances (stock, mat, total, reserved)
SELECT stock, mat, total, reserved FROM sh_vwStockBalanceCalc;
DELETE FROM sh_StockBalanceQueue;

DROP TABLE temp.scale_seq;
DROP TABLE temp.scale_cfg;
DROP TABLE temp.scale_net;
DROP TABLE temp.scale_goods;
ANALYZE;
