-- The organisation shared by the demo and the scale data: head office and two shops, their stores,
-- accounts, users with rights, goods, price lists, discount and tax rules, commission steps.
-- seed_year() is the Solar year of the creation day; seed_iso() turns a Solar date into the
-- canonical date-time text. Demo passwords are listed in docs/server-objects.md.

INSERT INTO sh_constant (updatepath, AppVersion, SendSMStoUser, VersionType, MaxRemAmount, itrKey, iptrKey,
                         PaymentLength, CustAccKey, ChequeAccKey, ChequePayAccKey, SalesReturnAccKey, VatAccKey)
VALUES (NULL, seed_version(), 0, 'نسخه نمایشی', 100000, 0, 0, 3, 103, 104, 204, 402, 408);

INSERT INTO sh_ManagerMobile (mm_no, mm_flags) VALUES ('09120000001', 0), ('09120000002', 1);

-- Placeholders; the demo replaces them with the report layer's templates when the build has them.
INSERT INTO sh_fastreport (filename, fileprn) VALUES
  ('PROFORMAS.FR3',     CAST('<report name="PROFORMAS"/>' AS BLOB)),
  ('SENDPROFORMAS.FR3', CAST('<report name="SENDPROFORMAS"/>' AS BLOB));

-- dpt_code equals dpt_Num: the payment entry treats the one as the other.
INSERT INTO _depts (dpt_Num, dpt_code, dpt_Name) VALUES
  (1, '1', 'دفتر مرکزی'),
  (2, '2', 'فروشگاه ونک'),
  (3, '3', 'فروشگاه تجریش');

INSERT INTO _SalesCenters (sc_key, sc_code, sc_Name, sc_address) VALUES
  (1, '1', 'دفتر مرکزی', 'تهران، خیابان ولیعصر، پلاک 1200'),
  (2, '2', 'فروشگاه ونک', 'تهران، میدان ونک، خیابان ملاصدرا، پلاک 14'),
  (3, '3', 'فروشگاه تجریش', 'تهران، میدان تجریش، خیابان شهرداری، پلاک 52');

-- Invoice centres that are not customers: the customer groups of each place (children get 4-digit
-- numbers) and the stores as transfer parties (roles 8).
INSERT INTO _InvCenters (ic_Key, ic_DetKey, ic_ParentKey, ic_Num, ic_code, ic_Name, ic_Roles, ic_ChildrenDigitCount) VALUES
  (91,  NULL, 0, 9010, '9010', 'انبار مرکزی', 8, 4),
  (92,  NULL, 0, 9021, '9021', 'انبار فروشگاه ونک', 8, 4),
  (93,  NULL, 0, 9031, '9031', 'انبار فروشگاه تجریش', 8, 4),
  (100, NULL, 0, 1, '1', 'مشتریان دفتر مرکزی', 0, 4),
  (200, NULL, 0, 2, '2', 'مشتریان فروشگاه ونک', 0, 4),
  (300, NULL, 0, 3, '3', 'مشتریان فروشگاه تجریش', 0, 4);

INSERT INTO _Stocks (st_key, st_code, st_name, st_CenterKey) VALUES
  (10, '10', 'انبار مرکزی', 91),
  (21, '21', 'انبار فروشگاه ونک', 92),
  (31, '31', 'انبار فروشگاه تجریش', 93);

-- Detail accounts: customer groups per place (det_Dept is the shop new customers belong to),
-- shop bank and POS accounts under 32, cheque owners under 211. Child codes come from the trigger.
INSERT INTO _Dets (det_Key, det_ParentKey, det_Num, det_code, det_Name, det_Dept, det_ChildrenDigitCount) VALUES
  (1,  0, 10,  '10',  'مشتریان', 0, 2),
  (5,  0, 32,  '32',  'حساب های بانکی فروشگاه ها', 0, 2),
  (11, 0, 211, '211', 'طرف حساب اسناد', 0, 2);
INSERT INTO _Dets (det_Key, det_ParentKey, det_Num, det_Name, det_Dept, det_DeptFree, det_ChildrenDigitCount) VALUES
  (2,  1,  1,  'مشتریان دفتر مرکزی', 1, 0, 4),
  (3,  1,  2,  'مشتریان فروشگاه ونک', 2, 0, 4),
  (4,  1,  3,  'مشتریان فروشگاه تجریش', 3, 0, 4),
  (6,  5,  1,  'کارتخوان ملت ونک', 2, 0, 0),
  (7,  5,  2,  'حساب ملی ونک', 2, 0, 0),
  (8,  5,  3,  'کارتخوان ملت تجریش', 3, 0, 0),
  (9,  5,  4,  'حساب ملی تجریش', 3, 0, 0),
  (10, 5,  90, 'کیپا', 0, 0, 0),
  (12, 11, 1,  'خواب خوش تالو', 0, 0, 0),
  (13, 11, 2,  'مدیرعامل', 0, 0, 0);

INSERT INTO _accs (acc_key, acc_code, acc_name) VALUES
  (101, '1101', 'موجودی نزد بانک ها'),
  (103, '1103', 'حساب های دریافتنی تجاری'),
  (104, '1104', 'اسناد دریافتنی'),
  (204, '2104', 'اسناد پرداختنی'),
  (210, '2110', 'حساب های پرداختنی'),
  (401, '4101', 'فروش'),
  (402, '4102', 'برگشت از فروش'),
  (408, '2108', 'مالیات بر ارزش افزوده');

INSERT INTO _users (u_num, u_name) VALUES
  (1, 'مدیر سامانه'),
  (4, 'حسابدار'),
  (101, 'فروشگاه ونک'),
  (102, 'فروشگاه تجریش');

-- Users: 1 administrator at head office, 2 and 3 the shop accounts (each shop is exactly one row
-- with sh_flags 1: the shop lists are built from them), 4 a reporter, 900 a role (always suspended).
INSERT INTO sh_users (sh_userid, sh_name, sh_pass, sh_usertype, sh_flags, sh_dept, sh_center, sh_stock1, sh_stock2,
                      sh_detparentkey, sh_centerparentkey, shc_dept, shc_center, shc_stock1, shc_stock2,
                      shc_detparentkey, shc_centerparentkey, sh_years, sh_bdate, sh_edate, sh_starttime, sh_endtime,
                      sh_mobile, sh_SUSPENDED, SH_ACTIVEMAC, sh_ravokkey, sh_levels, centerKey) VALUES
  (1, 'مدیر سامانه', seed_pass(1, 'admin1234'), 2, 0, 1, 1, 10, 10, 2, 100, '1', '1', '10', '10', '1001', '1',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '00:00', '24:00', '09121111111', 0, 0, 1, '', 91),
  (2, 'فروشگاه ونک', seed_pass(2, 'vanak1234'), 0, 1, 2, 2, 21, 10, 3, 200, '2', '2', '21', '10', '1002', '2',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '00:00', '24:00', '09122222222', 0, 0, 101, '', 92),
  (3, 'فروشگاه تجریش', seed_pass(3, 'tajrish123'), 0, 1, 3, 3, 31, 10, 4, 300, '3', '3', '31', '10', '1003', '3',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '09:00', '21:00', '09123333333', 0, 0, 102, '', 93),
  (4, 'حسابدار', seed_pass(4, 'report1234'), 1, 0, 1, 1, 10, 10, 2, 100, '1', '1', '10', '10', '1001', '1',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '00:00', '24:00', '09124444444', 0, 0, 4, '', 91),
  (900, 'نقش فروشگاه', seed_pass(900, '94726'), 3, 0, 0, 0, 0, 0, 0, 0, '0', '0', '0', '0', '0', '0',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '00:00', '24:00', NULL, 1, 0, 0, '', NULL);

-- The shops a head-office user may be given (folder 97): TAGS is the shop number and must be set.
INSERT INTO sh_menu (id, parent_id, title, has_parent, TAGS) VALUES
  ('9701', '97', 'فروشگاه ونک', 0, '2'),
  ('9702', '97', 'فروشگاه تجریش', 0, '3');

-- Rights: the administrator holds every item; shops, the reporter and the role the items listed.
INSERT INTO sh_usersmenu (USERSCODE, MENUID, PARENTID, CS_SHOW, CS_ADD, CS_EDIT, CS_DELETE, FLAGS, HAS_PARENT)
SELECT '1', id, parent_id, 1, 1, 1, 1, 1, has_parent FROM sh_menu;
INSERT INTO sh_usersmenu (USERSCODE, MENUID, PARENTID, CS_SHOW, CS_ADD, CS_EDIT, CS_DELETE, FLAGS, HAS_PARENT)
SELECT u.code, m.id, m.parent_id, 1, 1, 1, 0, 1, m.has_parent
FROM sh_menu m, (SELECT '2' AS code UNION ALL SELECT '3' UNION ALL SELECT '900') u
WHERE m.id IN ('10', '1001', '1002', '1003', '1004', '1005', '20', '2001', '2002', '2003', '2004', '2005',
               '40', '4001', '98', '9801', '980101', '980102', '9802', '980201', '980210', '9803', '980301',
               '9804', '980403', '980405');
INSERT INTO sh_usersmenu (USERSCODE, MENUID, PARENTID, CS_SHOW, CS_ADD, CS_EDIT, CS_DELETE, FLAGS, HAS_PARENT)
SELECT '4', id, parent_id, 1, 0, 0, 0, 1, has_parent FROM sh_menu
WHERE id IN ('10', '1001', '1002', '1003', '1004', '1005', '20', '2004', '40', '4001', '4002',
             '98', '9801', '980101', '97', '9701', '9702');

INSERT INTO sh_branchpos (bp_userid, bp_key, bp_code, bp_name, bp_acc, bp_acckey, bp_type)
SELECT s.shop, d.det_Key, d.det_code, d.det_Name, '1101', 101, CASE d.det_Key WHEN 10 THEN 1 ELSE 0 END
FROM _Dets d JOIN (SELECT 2 AS shop, 6 AS det UNION ALL SELECT 2, 7 UNION ALL SELECT 2, 10
                   UNION ALL SELECT 3, 8 UNION ALL SELECT 3, 9 UNION ALL SELECT 3, 10) s ON s.det = d.det_Key;

-- Owner 1 is the company itself: a cheque "made out to the company" (flag 1) and owner 1 agree.
INSERT INTO sh_ChequeOwners (co_key, co_name, co_accKey, co_AccCode, co_accName, co_DetKey, co_detCode, co_DetName)
SELECT o.k, d.det_Name, a.acc_key, a.acc_code, a.acc_name, d.det_Key, d.det_code, d.det_Name
FROM (SELECT 1 AS k, 104 AS acc, 12 AS det UNION ALL SELECT 2, 210, 13) o
JOIN _accs a ON a.acc_key = o.acc JOIN _Dets d ON d.det_Key = o.det;

INSERT INTO sh_Commission (dptkey, sale_amount, sale_Commission) VALUES
  (2, 0, 1), (2, 500000000, 2), (2, 2000000000, 3),
  (3, 0, 1.5), (3, 1000000000, 2.5);

INSERT INTO _Units (ut_num, ut_name) VALUES (1, 'عدد'), (2, 'تخته');

-- Goods are flagged as services too: the stock report lists only those.
INSERT INTO _Mats (mat_key, mat_code, mat_name, mat_unit, mat_IsSellable, mat_IsService, mat_cdc, mat_PartNum, mat_OName) VALUES
  (1, '1101', 'تشک طبی آرامش 160×200', 2, 1, 1, 0, '2710000138624', 'تشک طبی دو نفره 160 در 200'),
  (2, '1102', 'تشک طبی آرامش 180×200', 2, 1, 1, 0, '2710000138631', 'تشک طبی دو نفره 180 در 200'),
  (3, '1201', 'تشک فنری رویا 90×200',  2, 1, 1, 0, '2710000138648', 'تشک فنری یک نفره 90 در 200'),
  (4, '1301', 'بالش طبی',              1, 1, 1, 0, '2710000138655', 'بالش طبی'),
  (5, '1501', 'تشک سفارشی',            2, 1, 1, 0, '2710000138662', 'تشک با ابعاد سفارشی'),
  (6, '1901', 'روکش تشک (فروش ندارد)',  1, 0, 1, 0, NULL, NULL),
  (7, '1902', 'تشک طرح قدیم (غیرفعال)', 2, 1, 1, 1, NULL, NULL);

-- Made to order: its request lines are never marked reserved.
INSERT INTO sh_mats (sh_matkey) VALUES (5);

-- Prices in rials / 100. An end date is stored at the end of its day.
INSERT INTO _Tariffs (tar_Key, tar_Code, tar_Name, tar_StDate, tar_EndDate, tar_CustCalcGroupKey) VALUES
  (1, '101', 'عمومی',    seed_iso(seed_year() || '/01/01'), NULL, 0),
  (2, '102', 'جشنواره',  seed_date(-10), substr(seed_date(30), 1, 10) || ' 23:59:59.999', 0),
  (3, '103', 'همکار',    seed_iso(seed_year() || '/01/01'), NULL, 1),
  (4, '104', 'سال گذشته', seed_iso((seed_year() - 1) || '/01/01'),
                          substr(seed_iso((seed_year() - 1) || '/12/29'), 1, 10) || ' 23:59:59.999', 0);
INSERT INTO _TariffLines (tarl_Key, tarl_TariffKey, tarl_MatKey, tarl_UnitPrice, tarl_Disabled) VALUES
  (1, 1, 1, 1250000, 0),
  (2, 1, 2, 1450000, 0),
  (3, 1, 3, 900000, 0),
  (4, 1, 4, 45000, 0),
  (5, 1, 5, 2000000, 0),
  (6, 2, 1, 1150000, 0),
  (7, 2, 3, 850000, 1),
  (8, 3, 1, 1050000, 0),
  (9, 3, 2, 1300000, 0),
  (10, 4, 1, 1000000, 0);

INSERT INTO _TariffChangeRules (tcr_key, tcr_name, tcr_percent, tcr_ResultKind, tcr_Disabled, tcr_order) VALUES
  (1, 'تخفیف نقدی', 5, 0, 0, 1),
  (2, 'تخفیف جشنواره', 3, 0, 0, 2),
  (3, 'تخفیف پروموشن', 10, 0, 0, 3),
  (4, 'مالیات بر ارزش افزوده', 10, 2, 0, 9),
  (5, 'قانون بدون اثر', 1, 1, 0, 10),
  (6, 'تخفیف ویژه (غیرفعال)', 7, 0, 1, 11);

-- Opening stock on the first day of the year (inventory vouchers: _Arts kind 2 + _InvArts + lines).
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator) VALUES
  (1, 1, seed_year(), seed_iso(seed_year() || '/01/01'), 1, 2, 1, 'موجودی اول دوره انبار مرکزی', 1),
  (2, 2, seed_year(), seed_iso(seed_year() || '/01/01'), 1, 2, 2, 'موجودی اول دوره انبار فروشگاه ونک', 1),
  (3, 3, seed_year(), seed_iso(seed_year() || '/01/01'), 1, 2, 3, 'موجودی اول دوره انبار فروشگاه تجریش', 1);
INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey) VALUES (1, 1, 1, 10), (2, 1, 1, 21), (3, 1, 1, 31);
INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount) VALUES
  (1, 1024, 1, 50), (1, 2048, 2, 30), (1, 3072, 3, 40), (1, 4096, 4, 200),
  (2, 1024, 1, 5), (2, 2048, 4, 20),
  (3, 1024, 1, 3), (3, 2048, 2, 2);
