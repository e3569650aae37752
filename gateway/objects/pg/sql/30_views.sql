-- Views read by the shop program, on PostgreSQL: the same rows as the embedded backend's views
-- (gateway/objects/schema/30_views.sql), column for column. Every amount is in rials: accounting
-- line and voucher tables store rials / 100, so their values are multiplied back and rounded.
-- Computed amounts are bigint; a cast of a fraction drops it (trunc), as the embedded backend's does.
-- The calendar is joined on mdate, the day at midnight, by the date part of the date-time.
-- Row numbers are correlated counts rather than window functions, so that a filter on the key of
-- one proforma or voucher reaches the indexes instead of numbering every row first.
-- Where the print unions two views, their NULL columns carry the other view's types.

-- Payments booked in accounting: with a voucher that still exists.
CREATE VIEW sh_vwBookedPay AS
SELECT cp.*
FROM sh_CustomerPay cp
WHERE cp.payartkey > 0 AND EXISTS (SELECT 1 FROM _Arts a WHERE a.art_key = cp.payartkey);

-- Booked refunds and cancellations per proforma; the payment triggers copy them into the header.
CREATE VIEW sh_vwPrBooked AS
SELECT p.pr_key AS pr_Key,
       coalesce((SELECT sum(b.payamount) FROM sh_vwBookedPay b
                WHERE b.prkey = p.pr_key AND b.payflags = 1), 0) AS refunded,
       coalesce((SELECT sum(b.payamount) FROM sh_vwBookedPay b
                WHERE b.prkey = p.pr_key AND b.payflags = 2), 0) AS cancelled
FROM _Proformas p;

-- The proforma header with its amounts in rials. The goods, discount, VAT, management-discount and
-- payment totals and the user of the first line are read from sh_ProformaTotals (45_totals.sql),
-- which triggers keep equal to their computation, so each is read once per row whatever the number
-- of columns that show it.
-- Cancelled goods and refunds are the header columns, which the payment triggers keep equal to the
-- booked sums (and which hold the accounting system's own figures for proformas it recorded
-- itself). cust_pay counts booked payments plus and booked refunds minus. The header comes first,
-- so that the list's ORDER BY can walk an index of _Proformas.
CREATE VIEW sh_vwPrAmounts AS
SELECT p.*,
       coalesce(s.gross, 0)       AS gross,
       coalesce(s.disc, 0)        AS disc,
       coalesce(s.tax, 0)         AS tax,
       coalesce(s.boss, 0)        AS boss,
       p.pr_OCNationalId        AS cancelled,
       coalesce(s.cust_pay, 0)    AS cust_pay,
       s.u_name                 AS u_name
FROM _Proformas p
LEFT JOIN sh_ProformaTotals s ON s.pr_key = p.pr_key;

-- The proforma list as computed from the header, its kept totals and the names it shows, plus what
-- the list window adds per row: its print records, its payments and refunds whether booked or not
-- (payflags 0 and 1), and its line count. sh_ProformaList (47_list.sql) stores this view's answer
-- for every proforma, kept by triggers; the list reads that table.
-- flags is the plain state column (char(1)): flags = 2 and flags = '2' both match.
-- net_Price = gross - shop discount - management discount + VAT - cancelled goods.
CREATE VIEW sh_vwProformaListCalc AS
SELECT a.pr_key                 AS pr_Key,
       a.pr_OCNationalId2       AS flags,
       dp.dpt_Name,
       a.pr_Dept                AS dpt_num,
       a.pr_Series, a.pr_Num,
       cal.sdate,
       ic.ic_Name, ic.ic_code, a.pr_CustKey,
       pm.pm_Name,
       a.pr_PaymentMethodKey    AS pm_code,
       a.gross                  AS prtr_Price,
       a.disc                   AS prtr_DirectDiscount,
       a.boss                   AS bossdiscount,
       a.tax                    AS prtr_DirectTax,
       a.pr_OCNationalId,
       CAST(trunc(a.gross - a.disc - a.boss + a.tax - a.cancelled) AS bigint) AS net_Price,
       a.pr_ImpID,
       a.cust_pay,
       a.pr_DeliveryAddr        AS sh_note,
       a.pr_Desc,
       a.u_name,
       (SELECT count(*) FROM sh_PrintProformas pp WHERE pp.pp_prKey = a.pr_key) AS print_count,
       coalesce((SELECT sum(CASE WHEN cp.payflags = 0 THEN cp.payamount ELSE (-1) * cp.payamount END)
                 FROM sh_CustomerPay cp WHERE cp.prkey = a.pr_key AND cp.payflags IN (0, 1)), 0) AS pay_total,
       (SELECT count(*) FROM _ProformaTranses t WHERE t.prtr_ProformaKey = a.pr_key) AS line_count
FROM sh_vwPrAmounts a
LEFT JOIN _depts          dp  ON dp.dpt_Num = a.pr_Dept
LEFT JOIN _InvCenters     ic  ON ic.ic_Key  = a.pr_CustKey
LEFT JOIN _PaymentMethods pm  ON pm.pm_Key  = a.pr_PaymentMethodKey
LEFT JOIN sh_Calendar     cal ON cal.mdate  = a.pr_Date::date;

-- Proforma list: one row of the kept table per proforma, so that a sort over any column it shows
-- walks an index and a read costs one row per proforma.
CREATE VIEW sh_vwProformas0 AS
SELECT pr_Key, flags, dpt_Name, dpt_num, pr_Series, pr_Num, sdate, ic_Name, ic_code, pr_CustKey, pm_Name, pm_code,
       prtr_Price, prtr_DirectDiscount, bossdiscount, prtr_DirectTax, pr_OCNationalId, net_Price, pr_ImpID, cust_pay,
       sh_note, pr_Desc, u_name
FROM sh_ProformaList;

CREATE VIEW sh_vwCustomerProformas AS SELECT * FROM sh_vwProformas0;

-- Proforma header for printing and lookups: the list columns plus the header fields.
CREATE VIEW sh_vwProformas AS
SELECT v.*,
       dp.dpt_code              AS dpt_Code,
       p.pr_Date, p.pr_SalesKindKey, sk.sk_Code, sk.sk_Name,
       p.pr_PaymentMethodKey, p.pr_SalesCenterKey, p.pr_DeliveryCondKey, p.pr_DeliveryAddr,
       cal.yy, cal.mm, cal.dd, cal.mt,
       ic.ic_Num, ic.ic_DetKey, ic.ic_Key,
       sc.sc_address,
       d.det_OtherName, d.det_GovCode, d.det_AddressBookKey,
       ip.ipart_num,
       p.pr_OCNationalId2
FROM sh_vwProformas0 v
JOIN      _Proformas    p   ON p.pr_key     = v.pr_Key
LEFT JOIN _depts        dp  ON dp.dpt_Num   = p.pr_Dept
LEFT JOIN _SalesKinds   sk  ON sk.sk_Key    = p.pr_SalesKindKey
LEFT JOIN _InvCenters   ic  ON ic.ic_Key    = p.pr_CustKey
LEFT JOIN _Dets         d   ON d.det_Key    = ic.ic_DetKey
LEFT JOIN _SalesCenters sc  ON sc.sc_key    = p.pr_SalesCenterKey
LEFT JOIN sh_relations  r   ON r.prkey      = p.pr_key
LEFT JOIN _InvPreArts   ip  ON ip.ipart_key = r.prinvkey
LEFT JOIN sh_Calendar   cal ON cal.mdate    = p.pr_Date::date;

-- Goods lines of a proforma. The column list and order are those of sh_vwBossDiscount: the print
-- unions the two.
CREATE VIEW sh_vwInvoice AS
SELECT m.mat_key AS mat_Key, u.ut_num AS ut_Num, u.ut_name AS ut_Name, t.prtr_Key,
       (SELECT count(*) FROM _ProformaTranses t2
         WHERE t2.prtr_ProformaKey = t.prtr_ProformaKey
           AND (t2.prtr_Order < t.prtr_Order OR (t2.prtr_Order = t.prtr_Order AND t2.prtr_Key <= t.prtr_Key))) AS Orders,
       t.prtr_Amount,
       CAST(round(t.prtr_UnitPrice * 100) AS bigint)      AS prtr_UnitPrice,
       CAST(round(t.prtr_Price * 100) AS bigint)          AS prtr_Price,
       CAST(round(t.prtr_DirectDiscount * 100) AS bigint) AS prtr_DirectDiscount,
       t.prtr_Desc, t.prtr_ODesc, t.prtr_State, t.prtr_Inserter,
       m.mat_name AS mat_Name, p.pr_Num, p.pr_Date AS mdate, cal.sdate, p.pr_Date,
       t.prtr_ProformaKey AS pr_Key, p.pr_Series,
       a.cust_pay,
       m.mat_code AS mat_Code, s.st_key AS stocksKey, s.st_name AS stocksName,
       tf.tar_Key, tf.tar_Code, tf.tar_Name,
       t.prtr_Order,
       CAST(round(t.prtr_DirectFare * 100) AS bigint) AS prtr_DirectFare,
       CAST(round(t.prtr_DirectTax * 100) AS bigint)  AS prtr_DirectTax,
       CAST(round((t.prtr_Price - t.prtr_DirectDiscount + t.prtr_DirectTax) * 100) AS bigint) AS net_Price,
       p.pr_PaymentMethodKey,
       CASE WHEN EXISTS (SELECT 1 FROM _InvPreTranses ip
                          WHERE ip.iptr_PrTransKey = t.prtr_Key AND ip.iptr_Reserved = 1)
            THEN 1 ELSE 0 END AS Reserved,
       p.pr_DeliveryAddr AS sh_note, p.pr_OCNationalId2 AS flags,
       p.pr_ImpID, p.pr_OCNationalId, p.pr_OCNationalId2, p.pr_Dept,
       t.prtr_TransKind,
       CASE WHEN t.prtr_Amount <> 0
            THEN CAST(round((t.prtr_Price - t.prtr_DirectDiscount) * 100 / CAST(t.prtr_Amount AS numeric)) AS bigint) END AS sh_fee,
       CASE WHEN t.prtr_Price <> 0
            THEN round(t.prtr_DirectDiscount * 100.0 / t.prtr_Price, 2) ELSE 0 END AS sh_discount
FROM _ProformaTranses t
JOIN      _Proformas     p   ON p.pr_key    = t.prtr_ProformaKey
JOIN      sh_vwPrAmounts a   ON a.pr_Key    = p.pr_key
LEFT JOIN _Mats          m   ON m.mat_key   = t.prtr_MatKey
LEFT JOIN _Units         u   ON u.ut_num    = m.mat_unit
LEFT JOIN _Stocks        s   ON s.st_key    = t.prtr_OtherNum
LEFT JOIN _TariffLines   tl  ON tl.tarl_Key = t.prtr_TariffLineKey
LEFT JOIN _Tariffs       tf  ON tf.tar_Key  = tl.tarl_TariffKey
LEFT JOIN sh_Calendar    cal ON cal.mdate   = p.pr_Date::date;

-- Management-discount entries as print lines: kinds 11/12 print on the proforma (TransKind >= 0)
-- but not on the dispatch note (TransKind = 0).
CREATE VIEW sh_vwBossDiscount AS
SELECT NULL::integer AS mat_Key, NULL::integer AS ut_Num, NULL::text AS ut_Name, -b.bdi_key AS prtr_Key,
       (SELECT count(*) FROM sh_BossDiscountItems b2
         WHERE b2.bdi_prkey = b.bdi_prkey AND b2.bdi_key <= b.bdi_key) AS Orders,
       1::double precision AS prtr_Amount,
       CAST(round(b.bdi_amount * 100) AS bigint) AS prtr_UnitPrice,
       CAST(round(b.bdi_amount * 100) AS bigint) AS prtr_Price,
       0::bigint AS prtr_DirectDiscount,
       CASE b.bdi_kind WHEN 11 THEN 'روند کردن مانده پیش فاکتور' ELSE 'تخفیف مدیریتی' END AS prtr_Desc,
       NULL::text AS prtr_ODesc, 0 AS prtr_State, b.bdi_userid AS prtr_Inserter,
       CASE b.bdi_kind WHEN 11 THEN 'روند کردن' ELSE 'تخفیف مدیریتی' END AS mat_Name,
       p.pr_Num, p.pr_Date AS mdate, cal.sdate, p.pr_Date, b.bdi_prkey AS pr_Key, p.pr_Series,
       a.cust_pay,
       NULL::text AS mat_Code, NULL::integer AS stocksKey, NULL::text AS stocksName, NULL::integer AS tar_Key,
       NULL::text AS tar_Code, NULL::text AS tar_Name,
       b.bdi_key AS prtr_Order, 0::bigint AS prtr_DirectFare, 0::bigint AS prtr_DirectTax,
       CAST(-round(b.bdi_amount * 100) AS bigint) AS net_Price,
       p.pr_PaymentMethodKey, 0 AS Reserved, p.pr_DeliveryAddr AS sh_note, p.pr_OCNationalId2 AS flags,
       p.pr_ImpID, p.pr_OCNationalId, p.pr_OCNationalId2, p.pr_Dept,
       b.bdi_kind AS prtr_TransKind, NULL::bigint AS sh_fee, NULL::numeric AS sh_discount
FROM sh_BossDiscountItems b
JOIN      _Proformas     p   ON p.pr_key  = b.bdi_prkey
JOIN      sh_vwPrAmounts a   ON a.pr_Key  = p.pr_key
LEFT JOIN sh_Calendar    cal ON cal.mdate = p.pr_Date::date;

-- tar_CustCalcGroupKey stays a plain integer column: the client passes the group as text.
CREATE VIEW sh_vwTariffs AS
SELECT tl.tarl_Key, t.tar_Key, t.tar_Code, t.tar_Name,
       CAST(round(tl.tarl_UnitPrice * 100) AS bigint) AS tarl_UnitPrice,
       t.tar_StDate, t.tar_EndDate,
       tl.tarl_MatKey AS mat_key,
       t.tar_CustCalcGroupKey,
       tl.tarl_Disabled
FROM _TariffLines tl JOIN _Tariffs t ON t.tar_Key = tl.tarl_TariffKey;

CREATE VIEW sh_vwArts AS
SELECT tr.tr_ArtKey AS art_key,
       (SELECT count(*) FROM _Transes t2
         WHERE t2.tr_ArtKey = tr.tr_ArtKey AND t2.tr_Order <= tr.tr_Order) AS srow,
       ac.acc_code AS acc_Code, ac.acc_name AS acc_Name,
       tr.tr_DueNum, cal.sdate AS s_DueDate, tr.tr_Desc,
       CAST(round(tr.tr_Deb * 100) AS bigint) AS debit,
       CAST(round(tr.tr_Cre * 100) AS bigint) AS credit,
       d1.det_code AS det1code, d1.det_Name AS det1name,
       d2.det_code AS det2code, d2.det_Name AS det2name,
       d3.det_code AS det3code, d3.det_Name AS det3name
FROM _Transes tr
LEFT JOIN _accs ac ON ac.acc_key = tr.tr_AccKey
LEFT JOIN _Dets d1 ON d1.det_Key = tr.tr_DetKey1
LEFT JOIN _Dets d2 ON d2.det_Key = tr.tr_DetKey2
LEFT JOIN _Dets d3 ON d3.det_Key = tr.tr_DetKey3
LEFT JOIN sh_Calendar cal ON cal.mdate = tr.tr_DueDate::date;

-- Real customers only: store parties and parent centres have no address-book entry.
CREATE VIEW sh_vwcustomer AS
SELECT ic.ic_Key AS ic_key, ic.ic_code AS ic_Code, ic.ic_Name, ic.ic_DetKey AS ic_detkey, ic.ic_ParentKey,
       ic.ic_SalesCalcGroupKey, d.det_AddressBookKey, d.det_code AS det_Code,
       d.det_Dept AS dpt_num,
       dp.dpt_Name,
       d.det_GovCode AS mobile, d.det_OtherName AS address
FROM _InvCenters ic
JOIN      _Dets   d  ON d.det_Key  = ic.ic_DetKey
LEFT JOIN _depts  dp ON dp.dpt_Num = d.det_Dept
WHERE d.det_AddressBookKey IS NOT NULL;

-- Payments with their proforma. The list posts payartkey back to sh_CustomerPay by (prkey, paynum).
-- det_Name is where the money went: the shop account, or for cheques the owner's detail account.
CREATE VIEW sh_vwCustomerPay AS
SELECT cp.prkey, cp.paynum, cp.paytype, cp.payflags, cp.payamount, cp.paydate, cp.payfishno, cp.paydesc,
       cp.paybpkey, cp.ChOwner, cp.payartkey, cp.insert_user, cp.insert_date, cp.edit_user, cp.edit_date,
       coalesce(iu.sh_name, '') AS insert_username, coalesce(eu.sh_name, '') AS edit_username,
       v.pr_Series, v.pr_Num, v.dpt_num, sc.sc_Name, v.ic_Name,
       d.det_Name,
       v.net_Price AS NetPrice, v.cust_pay AS CustomerPays,
       CAST(v.net_Price - v.cust_pay AS bigint) AS RemindPrice
FROM sh_CustomerPay cp
JOIN      sh_vwProformas0  v  ON v.pr_Key     = cp.prkey
JOIN      _Proformas       p  ON p.pr_key     = cp.prkey
LEFT JOIN _SalesCenters    sc ON sc.sc_key    = p.pr_SalesCenterKey
LEFT JOIN sh_users         iu ON iu.sh_userid = cp.insert_user
LEFT JOIN sh_users         eu ON eu.sh_userid = cp.edit_user
LEFT JOIN sh_ChequeOwners  co ON co.co_key    = cp.ChOwner
LEFT JOIN _Dets            d  ON d.det_Key    = CASE WHEN cp.paytype = 2 THEN co.co_DetKey ELSE cp.paybpkey END;

-- Sales invoices (returns are not listed). amounts: after line discounts, before VAT.
-- tax_amount is never NULL: the commands test it for "not null and = 0".
CREATE VIEW sh_vwSaleArts AS
SELECT sa.sart_Key, sa.sart_ArtKey, sa.sart_Num, sa.sart_Series, cal.sdate,
       a.art_Dept AS dpt_num, dp.dpt_Name,
       sa.sart_OCEcoCode AS flags, a.art_state,
       (SELECT count(*) FROM _SalesTranses st WHERE st.str_ArtKey = sa.sart_ArtKey) AS items_count,
       ic.ic_Name, ic.ic_Key AS ic_key, ic.ic_DetKey AS ic_detkey, d.det_AddressBookKey,
       CAST(round(coalesce((SELECT sum(st.str_price - st.str_directdiscount) FROM _SalesTranses st
                           WHERE st.str_ArtKey = sa.sart_ArtKey), 0) * 100) AS bigint) AS amounts,
       CAST(round(coalesce((SELECT sum(st.str_DirectTax) FROM _SalesTranses st
                           WHERE st.str_ArtKey = sa.sart_ArtKey), 0) * 100) AS bigint) AS tax_amount,
       (SELECT max(mo.ReferenceNumber) FROM sh_moadian mo
         WHERE mo.ShomareFactor = CAST(sa.sart_Num AS TEXT) AND mo.FactorDate = cal.sdate) AS ReferenceNumber
FROM _SalesArts sa
JOIN      _Arts        a   ON a.art_key   = sa.sart_ArtKey
LEFT JOIN _depts       dp  ON dp.dpt_Num  = a.art_Dept
LEFT JOIN _InvCenters  ic  ON ic.ic_Key   = sa.sart_CustKey
LEFT JOIN _Dets        d   ON d.det_Key   = ic.ic_DetKey
LEFT JOIN sh_Calendar  cal ON cal.mdate   = a.art_date::date
WHERE sa.sart_DocKind = 0;

CREATE VIEW sh_vwSaleTranses AS
SELECT st.str_ArtKey, st.str_key, st.str_Order,
       m.mat_PartNum AS mat_partnum, m.mat_name,
       st.str_Amount AS counts,
       CAST(round(st.str_UnitPrice * 100) AS bigint) AS str_UnitPrice,
       CAST(round(st.str_DirectTax * 100) AS bigint) AS str_DirectTax
FROM _SalesTranses st LEFT JOIN _Mats m ON m.mat_key = st.str_MatKey;

-- Invoice lines with their goods. The items window posts mat_PartNum / mat_OName back to _Mats by
-- mat_key. The prtr_ columns are the values before the VAT calculation: the sh_Sales snapshot when
-- one was taken, else the source proforma line.
CREATE VIEW sh_vwAllSales AS
SELECT st.str_ArtKey AS sart_artkey, st.str_key,
       (SELECT count(*) FROM _SalesTranses s2
         WHERE s2.str_ArtKey = st.str_ArtKey
           AND (s2.str_Order < st.str_Order OR (s2.str_Order = st.str_Order AND s2.str_key <= st.str_key))) AS srow,
       st.str_MatKey AS itr_matkey, st.str_Amount AS iptr_amount,
       CAST(round(st.str_UnitPrice * 100) AS bigint)      AS str_unitprice,
       CAST(round(st.str_price * 100) AS bigint)          AS str_price,
       CAST(round(st.str_directdiscount * 100) AS bigint) AS str_directdiscount,
       CAST(round(st.str_DirectTax * 100) AS bigint)      AS str_directtax,
       m.mat_key, m.mat_PartNum, m.mat_OName, m.mat_code AS mat_Code, m.mat_name AS mat_Name,
       CAST(trunc(coalesce(s.sale_fee,      round(pt.prtr_UnitPrice * 100)))      AS bigint) AS prtr_UnitPrice,
       CAST(trunc(coalesce(s.sale_rowfee,   round(pt.prtr_Price * 100)))          AS bigint) AS prtr_Price,
       CAST(trunc(coalesce(s.sale_discount, round(pt.prtr_DirectDiscount * 100))) AS bigint) AS prtr_DirectDiscount,
       CAST(trunc(coalesce(s.sale_taxfee,   round(pt.prtr_DirectTax * 100)))      AS bigint) AS prtr_DirectTax
FROM _SalesTranses st
LEFT JOIN _Mats            m  ON m.mat_key     = st.str_MatKey
LEFT JOIN sh_Sales         s  ON s.sale_artkey = st.str_ArtKey AND s.sale_trkey = st.str_key
LEFT JOIN _ProformaTranses pt ON pt.prtr_Key   = st.str_PrTransKey;

-- Inventory vouchers with their line count and a goods checksum (sum of goods key x quantity, an
-- integer) that a transfer and its receipt share. The party (ic*) is the other store's centre: the
-- destination of a transfer, the source of a receipt; stCenter is the voucher's own store's centre.
CREATE VIEW sh_vwInvVoucher AS
SELECT ia.iart_Num AS iartKey, ia.iart_ArtKey AS artKey, a.art_date AS artDate, cal.sdate,
       s.st_key AS stKey, s.st_code AS stCode, s.st_name AS stName, s.st_CenterKey AS stCenter,
       ia.iart_TargetStockKey AS targetSTKey,
       ic.ic_Key AS icKey, ic.ic_code AS icCode, ic.ic_Name AS icName,
       k.iak_Key AS iakKey, k.iak_Code AS iakCode, k.iak_Name AS iakName,
       (SELECT count(*) FROM _InvTranses t WHERE t.itr_ArtKey = ia.iart_ArtKey) AS cnt,
       (SELECT CAST(trunc(coalesce(sum(t.itr_MatKey * t.itr_Amount), 0)) AS bigint)
          FROM _InvTranses t WHERE t.itr_ArtKey = ia.iart_ArtKey) AS matSum,
       a.art_RefNum
FROM _InvArts ia
JOIN      _Arts        a   ON a.art_key  = ia.iart_ArtKey
JOIN      _Stocks      s   ON s.st_key   = ia.iart_StockKey
JOIN      _InvArtKinds k   ON k.iak_Key  = ia.iart_KindKey
LEFT JOIN _InvCenters  ic  ON ic.ic_Key  = ia.iart_InvCenterKey
LEFT JOIN sh_Calendar  cal ON cal.mdate  = a.art_date::date;

-- Transfers issued at a source store (kind 13) and receipts booked in a receiving store (kind 14).
CREATE VIEW sh_vwSend AS SELECT * FROM sh_vwInvVoucher WHERE iakKey = 13;
CREATE VIEW sh_vwReceive AS SELECT * FROM sh_vwInvVoucher WHERE iakKey = 14;

CREATE VIEW sh_vwInvTranses AS
SELECT t.itr_ArtKey, t.itr_Order, m.mat_code AS mat_Code, m.mat_name AS mat_Name, u.ut_name AS ut_Name, t.itr_Amount
FROM _InvTranses t
LEFT JOIN _Mats  m ON m.mat_key = t.itr_MatKey
LEFT JOIN _Units u ON u.ut_num  = m.mat_unit;

-- Rights of a user. Every granted row counts, whatever CS_SHOW says: the client decides by the
-- presence of a row. userscode stays a plain column so an integer parameter compares as text.
CREATE VIEW sh_vwmenuitems AS
SELECT um.USERSCODE AS userscode,
       m.menu_name  AS Menu_Name,
       m.form_name  AS FORM_NAME,
       um.CS_SHOW, um.CS_ADD, um.CS_EDIT, um.CS_DELETE,
       um.MENUID, um.PARENTID
FROM sh_usersmenu um JOIN sh_menu m ON m.id = um.MENUID;
