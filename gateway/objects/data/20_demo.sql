-- Demo rows that walk the whole life cycle. T is the creation day: seed_date(n) / seed_sdate(n) are
-- T + n days (never before the first day of the year; with 'm' never before the first day of the
-- month, for the rows the commission report should find). seed_exec(n, proc, args...) runs a
-- server procedure as on day T + n, so requests, vouchers and discounts are made as the client
-- would have them made. Amount columns of accounting lines are rials / 100.

-- Customers: address-book entry + detail account + invoice centre; codes come from the triggers.
INSERT INTO _AddressBook (ab_key, ab_Name, ab_SurnameFirm, ab_NationalId, ab_NationalId2, ab_EcoCode, ab_CellPhoneNum,
                          ab_MainPhoneNum, ab_PostalCode, ab_AreaCode, ab_Address, ab_Gender, ab_IsFirm, ab_GUID) VALUES
  (1, 'علی', 'رضایی', '0012345679', NULL, NULL, '09121234567', '88776655', '1969833111', '021',
      'تهران، ونک، خیابان برزیل، پلاک 7', 1, 0, '6f1c2d3e-0001-4a5b-8c7d-000000000001'),
  (2, 'مریم', 'احمدی', '0023456781', NULL, NULL, '09132345678', NULL, '1991745311', '021',
      'تهران، ونک، خیابان گاندی، کوچه 12', 2, 0, '6f1c2d3e-0002-4a5b-8c7d-000000000002'),
  (3, NULL, 'شرکت آرامش پارسیان', '0034567892', '10320765432', '', '09143456789', '88001122', '1517733611', '021',
      'تهران، خیابان ملاصدرا، ساختمان آرامش', 0, 1, '6f1c2d3e-0003-4a5b-8c7d-000000000003'),
  (4, 'حسین', 'کریمی', '0045678903', NULL, NULL, '09154567890', NULL, '1936741311', '021',
      'تهران، تجریش، خیابان دربند، پلاک 30', 1, 0, '6f1c2d3e-0004-4a5b-8c7d-000000000004'),
  (5, 'زهرا', 'موسوی', '0056789014', NULL, NULL, '09165678901', NULL, '1964614311', '021',
      'تهران، تجریش، خیابان فناخسرو، پلاک 4', 2, 0, '6f1c2d3e-0005-4a5b-8c7d-000000000005');

INSERT INTO _Dets (det_Key, det_ParentKey, det_Num, det_Name, det_OtherName, det_GovCode, det_DeptFree, det_Dept,
                   det_RC1, det_AddressBookKey)
SELECT 13 + ab.ab_key, c.parent, c.num, trim(ifnull(ab.ab_Name || ' ', '') || ab.ab_SurnameFirm), ab.ab_Address,
       ab.ab_CellPhoneNum, p.det_DeptFree, p.det_Dept, 1, ab.ab_key
FROM _AddressBook ab
JOIN (SELECT 1 AS ab, 3 AS parent, 1 AS num UNION ALL SELECT 2, 3, 2 UNION ALL SELECT 3, 3, 3
      UNION ALL SELECT 4, 4, 1 UNION ALL SELECT 5, 4, 2) c ON c.ab = ab.ab_key
JOIN _Dets p ON p.det_Key = c.parent
ORDER BY ab.ab_key;

INSERT INTO _InvCenters (ic_Key, ic_DetKey, ic_ParentKey, ic_Num, ic_Name, ic_OName, ic_Roles, ic_SalesCalcGroupKey)
SELECT CASE d.det_Dept WHEN 2 THEN 300 ELSE 303 END + d.det_Num, d.det_Key,
       CASE d.det_Dept WHEN 2 THEN 200 ELSE 300 END, d.det_Num, d.det_Name, d.det_OtherName, 5,
       CASE d.det_AddressBookKey WHEN 2 THEN 1 END
FROM _Dets d WHERE d.det_AddressBookKey IS NOT NULL ORDER BY d.det_Key;

-- Proformas (series = the year). P1 new, P2 with request and full payment, P3 settled, P4 cancelled,
-- P5 recorded by the accounting system, P6 overpaid (surplus to move to P7), P7 new, P8 with a
-- small remainder to write off, P9 with a payment still without voucher, P10 with a booked refund,
-- P11 with a booked goods cancellation and a refund waiting for its voucher.
INSERT INTO _Proformas (pr_key, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_SalesKindKey, pr_SalesCenterKey,
                        pr_DeliveryCondKey, pr_PaymentMethodKey, pr_DeliveryAddr, pr_Desc, pr_OCNationalId2) VALUES
  (1,  2, seed_year(), 1,  seed_date(0),        301, 1, 2, 2, 1, 'تحویل بعد از ساعت 17', '', '1'),
  (2,  2, seed_year(), 2,  seed_date(-2, 'm'),  301, 1, 2, 1, 2, '', 'پرداخت با چک', '1'),
  (3,  2, seed_year(), 3,  seed_date(-20),      302, 1, 2, 1, 1, '', 'همکار', '1'),
  (4,  3, seed_year(), 4,  seed_date(-7),       304, 1, 3, 1, 1, 'مشتری انصراف داد', '', '1'),
  (5,  2, seed_year(), 5,  seed_date(-5, 'm'),  303, 1, 2, 2, 1, '', 'ثبت در راوک', '1'),
  (6,  3, seed_year(), 6,  seed_date(-3, 'm'),  305, 2, 3, 1, 1, '', '', '1'),
  (7,  3, seed_year(), 7,  seed_date(-1),       305, 1, 3, 1, 1, '', '', '1'),
  (8,  2, seed_year(), 8,  seed_date(-4, 'm'),  301, 2, 2, 1, 1, '', 'پروموشن', '1'),
  (9,  2, seed_year(), 9,  seed_date(-1, 'm'),  302, 1, 2, 1, 1, '', '', '1'),
  (10, 3, seed_year(), 10, seed_date(-6),       304, 1, 3, 2, 1, '', '', '1'),
  (11, 2, seed_year(), 11, seed_date(-3, 'm'),  302, 1, 2, 1, 1, '', '', '1');

-- Lines: prices as the item dialog stores them (rials / 100), tariff line, applied rules, issuing
-- store. P2 is the worked example: 2 x 125,000,000 = 250,000,000; cash discount 5 % = 12,500,000;
-- VAT 10 % = 23,750,000; net 261,250,000.
INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey, prtr_UnitPrice,
                              prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_PaymentMethodKey, prtr_Inserter,
                              prtr_OtherNum, prtr_TariffChangeRuleKey1, prtr_TariffChangeRuleKey2) VALUES
  (1,  1024, 1, 1,  1, 1250000, 1250000, 0,      0,      1, 101, 10, NULL, NULL),
  (1,  2048, 4, 2,  4, 45000,   90000,   0,      0,      1, 101, 21, NULL, NULL),
  (2,  1024, 1, 2,  1, 1250000, 2500000, 125000, 237500, 2, 101, 10, 1, 4),
  (3,  1024, 2, 1,  9, 1300000, 1300000, 0,      0,      1, 101, 10, NULL, NULL),
  (4,  1024, 3, 1,  3, 900000,  900000,  0,      0,      1, 102, 10, NULL, NULL),
  (5,  1024, 2, 1,  2, 1450000, 1450000, 0,      145000, 1, 4,   10, 4, NULL),
  (6,  1024, 4, 10, 4, 45000,   450000,  0,      45000,  1, 102, 31, 4, NULL),
  (7,  1024, 4, 6,  4, 45000,   270000,  0,      27000,  1, 102, 31, 4, NULL),
  (8,  1024, 3, 1,  3, 900000,  900000,  90000,  0,      1, 101, 10, 3, NULL),
  (9,  1024, 4, 4,  4, 45000,   180000,  0,      0,      1, 101, 21, NULL, NULL),
  (10, 1024, 1, 1,  1, 1250000, 1250000, 0,      0,      1, 102, 10, NULL, NULL),
  (11, 1024, 4, 2,  4, 45000,   90000,   0,      0,      1, 101, 21, NULL, NULL);

-- Every proforma made in a shop has its link row; P5 (made by the accounting system) has none.
INSERT INTO sh_relations (prkey) SELECT pr_key FROM _Proformas WHERE pr_key <> 5;

-- Warehouse requests, then the reservation marking the client runs after each request.
SELECT seed_exec(-2, 'sh_GenerateInvArts', 2), seed_exec(-20, 'sh_GenerateInvArts', 3),
       seed_exec(-7, 'sh_GenerateInvArts', 4), seed_exec(-3, 'sh_GenerateInvArts', 6),
       seed_exec(-4, 'sh_GenerateInvArts', 8), seed_exec(-1, 'sh_GenerateInvArts', 9),
       seed_exec(-6, 'sh_GenerateInvArts', 10), seed_exec(-3, 'sh_GenerateInvArts', 11);
UPDATE _InvPreTranses SET iptr_Reserved = 1 WHERE iptr_MatKey NOT IN (SELECT sh_matkey FROM sh_mats);
-- P8's request was removed on the accounting side: its link now points nowhere (back to editing).
DELETE FROM _InvPreArts WHERE ipart_PrKey = 8;

-- Management discount of 5,000,000 on P1 (the client passes rials / 100).
INSERT INTO sh_BossDiscount (bd_prkey, bd_prdiscount, bd_bossdiscount, bd_date, bd_insertuserid, bd_edituserid)
VALUES (1, 0, 0, seed_sdate(0), 1, 1);
SELECT seed_exec(0, 'sh_GenerateBossDiscount', 1, 50000, 1, 12);

-- Transfers from the central store: TR3 paired with its receipt RC3, TR2 with a matching receipt
-- RC2 not yet paired, TR1 without receipt (to make one), TR4 to the other shop; then the sales
-- issue that delivers P3's request line.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_RefNum, art_Dept, art_Desc, art_Creator) VALUES
  (4,  4,  seed_year(), seed_date(-12), 1, 2, 5,    1, 'حواله انتقال به انبار فروشگاه ونک', 1),
  (5,  5,  seed_year(), seed_date(-11), 1, 2, 4,    2, 'رسید انتقال از انبار مرکزی', 101),
  (6,  6,  seed_year(), seed_date(-8),  1, 2, NULL, 1, 'حواله انتقال به انبار فروشگاه ونک', 1),
  (7,  7,  seed_year(), seed_date(-7),  1, 2, NULL, 2, 'رسید انتقال از انبار مرکزی', 101),
  (8,  8,  seed_year(), seed_date(-6),  1, 2, NULL, 1, 'حواله انتقال به انبار فروشگاه ونک', 1),
  (9,  9,  seed_year(), seed_date(-5),  1, 2, NULL, 1, 'حواله انتقال به انبار فروشگاه تجریش', 1),
  (10, 10, seed_year(), seed_date(-19), 1, 2, NULL, 1, 'حواله فروش پیش فاکتور 3', 1);
INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey, iart_InvCenterKey, iart_TargetStockKey, iart_PreArtKey) VALUES
  (4,  2, 13, 10, 92, 21, NULL),
  (5,  2, 14, 21, 91, NULL, NULL),
  (6,  3, 13, 10, 92, 21, NULL),
  (7,  3, 14, 21, 91, NULL, NULL),
  (8,  4, 13, 10, 92, 21, NULL),
  (9,  5, 13, 10, 93, 31, NULL),
  (10, 6, 3,  10, 302, NULL, (SELECT ipart_key FROM _InvPreArts WHERE ipart_PrKey = 3));
INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount, itr_InvPreTransKey) VALUES
  (4, 1024, 3, 3, NULL),
  (5, 1024, 3, 3, NULL),
  (6, 1024, 2, 2, NULL),
  (7, 1024, 2, 2, NULL),
  (8, 1024, 1, 4, NULL), (8, 2048, 4, 10, NULL),
  (9, 1024, 1, 2, NULL),
  (10, 1024, 2, 1, (SELECT t.iptr_Key FROM _InvPreTranses t JOIN _InvPreArts a ON a.ipart_key = t.iptr_InvPreArtKey
                    WHERE a.ipart_PrKey = 3));

-- Sales invoices (sales vouchers, kind 3): S1 from P3 without VAT (to calculate), S2 with VAT not
-- yet accepted, S3 accepted with its tracking number, S4 accepted by the system with a tracking
-- number waiting in the import table, S5 from the year before the 10 % rate, R1 a sales return.
-- Discounts are folded into the unit prices.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator) VALUES
  (11, 11, seed_year(), seed_date(-15),         0, 3, 2, 'فاکتور فروش 1001', 1),
  (12, 12, seed_year(), seed_date(-10),         1, 3, 2, 'فاکتور فروش 1002', 1),
  (13, 13, seed_year(), seed_date(-9),          1, 3, 2, 'فاکتور فروش 1003', 1),
  (14, 14, seed_year(), seed_date(-8),          1, 3, 3, 'فاکتور فروش 1004', 1),
  (15, 1,  1402,        seed_iso('1402/11/15'), 1, 3, 3, 'فاکتور فروش 901', 1),
  (16, 15, seed_year(), seed_date(-1, 'm'),     1, 3, 2, 'برگشت از فروش 1005', 1);
INSERT INTO _SalesArts (sart_ArtKey, sart_Num, sart_Series, sart_OCEcoCode, sart_DocKind, sart_CustKey, sart_PrKey) VALUES
  (11, 1001, seed_year(), 0, 0, 302, 3),
  (12, 1002, seed_year(), 0, 0, 303, NULL),
  (13, 1003, seed_year(), 1, 0, 301, NULL),
  (14, 1004, seed_year(), 2, 0, 304, NULL),
  (15, 901,  1402,        0, 0, 305, NULL),
  (16, 1005, seed_year(), 0, 1, 301, NULL);
INSERT INTO _SalesTranses (str_ArtKey, str_Order, str_MatKey, str_Amount, str_UnitPrice, str_price, str_directdiscount,
                           str_DirectTax, str_PrTransKey) VALUES
  (11, 1024, 2, 1, 1300000, 1300000, 0, 0,      (SELECT prtr_Key FROM _ProformaTranses WHERE prtr_ProformaKey = 3)),
  (12, 1024, 2, 1, 1450000, 1450000, 0, 145000, NULL),
  (13, 1024, 1, 1, 1250000, 1250000, 0, 125000, NULL),
  (14, 1024, 3, 1, 900000,  900000,  0, 90000,  NULL),
  (15, 1024, 4, 2, 45000,   90000,   0, 8100,   NULL),
  (16, 1024, 4, 1, 45000,   45000,   0, 4500,   NULL);
INSERT INTO sh_moadian (ShomareFactor, FactorDate, ReferenceNumber) VALUES ('1003', seed_sdate(-9), 'A1B2C3D4E5F6G7H8');
INSERT INTO sh_moadianImport (ShomareFactor, FactorDate, ReferenceNumber, imported_at)
VALUES ('1004', seed_sdate(-8), 'R9S8T7U6V5W4X3Y2', seed_date(0));

-- Payments (rials). paytype 1 cash, 2 cheque, 3 card service; payflags 0 payment, 1 refund,
-- 2 goods cancellation; paybpkey the shop account (detail key); ChOwner 1 the company.
INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, paybpkey, ChOwner,
                            payartkey, insert_user, insert_date) VALUES
  (2,  1, 1, 0, 200000000, seed_sdate(-2, 'm'), '458712', 'واریز کارتخوان', 6, 1, 0, 2, seed_sdate(-2, 'm')),
  (2,  2, 2, 0, 61250000,  seed_sdate(-2, 'm'), '775533', 'چک بانک ملت', 0, 1, 0, 2, seed_sdate(-2, 'm')),
  (3,  1, 3, 0, 130000000, seed_sdate(-20),     '990011', 'کیپا', 10, 1, 0, 2, seed_sdate(-20)),
  (5,  1, 1, 0, 159500000, seed_sdate(-5, 'm'), '334455', '', 7, 1, 0, 2, seed_sdate(-5, 'm')),
  (6,  1, 1, 0, 59500000,  seed_sdate(-3, 'm'), '667788', '', 8, 1, 0, 3, seed_sdate(-3, 'm')),
  (8,  1, 1, 0, 80950000,  seed_sdate(-4, 'm'), '221100', '', 6, 1, 0, 2, seed_sdate(-4, 'm')),
  (9,  1, 1, 0, 18000000,  seed_sdate(-1, 'm'), '0',      'بدون سند', 7, 1, 0, 2, seed_sdate(-1, 'm')),
  (10, 1, 1, 0, 135000000, seed_sdate(-6),      '441122', '', 8, 1, 0, 3, seed_sdate(-6)),
  (10, 2, 1, 1, 10000000,  seed_sdate(-5),      '441123', 'استرداد مازاد', 8, 1, 0, 1, seed_sdate(-5)),
  (11, 1, 1, 0, 9000000,   seed_sdate(-3, 'm'), '552211', '', 7, 1, 0, 2, seed_sdate(-3, 'm')),
  (11, 2, 1, 2, 4500000,   seed_sdate(-2, 'm'), '0',      'کنسلی یک بالش', 7, 1, 0, 1, seed_sdate(-2, 'm')),
  (11, 3, 1, 1, 4500000,   seed_sdate(-2, 'm'), '0',      'استرداد وجه بالش', 7, 1, 0, 1, seed_sdate(-2, 'm'));

SELECT seed_exec(0, 'sh_GenerateCashPayArts', 2, 1, 2), seed_exec(0, 'sh_GenerateChequePayArts', 2, 2, 2),
       seed_exec(0, 'sh_GenerateCashPayArts', 3, 1, 2), seed_exec(0, 'sh_GenerateCashPayArts', 5, 1, 2),
       seed_exec(0, 'sh_GenerateCashPayArts', 6, 1, 3), seed_exec(0, 'sh_GenerateCashPayArts', 8, 1, 2),
       seed_exec(0, 'sh_GenerateCashPayArts', 10, 1, 3), seed_exec(0, 'sh_GenerateRefundCashPayArts', 10, 2, 1),
       seed_exec(0, 'sh_GenerateCashPayArts', 11, 1, 2), seed_exec(0, 'sh_GenerateNewRefundCashPayArts', 11, 2, 1);

INSERT INTO sh_PrintProformas (pp_prKey, pp_date, pp_userid) VALUES (2, seed_sdate(-2, 'm'), 2), (3, seed_sdate(-19), 2);

-- Final states: P3 settled, P4 cancelled, P5 recorded by the accounting system.
UPDATE _Proformas SET pr_OCNationalId2 = CASE pr_key WHEN 3 THEN '3' WHEN 4 THEN '4' ELSE '0' END
WHERE pr_key IN (3, 4, 5);
