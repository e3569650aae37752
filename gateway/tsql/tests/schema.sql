-- A small schema with the objects and column types the client's statements touch, plus a few rows.
-- Declared types keep the SQL Server names, date-times are 'YYYY-MM-DD HH:MM:SS.SSS' text.

CREATE TABLE sh_constant (appversion nvarchar(20), updatepath nvarchar(200), MaxRemAmount money, itrKey int, iptrKey int);
CREATE TABLE sh_users (
  sh_userid int PRIMARY KEY NOT NULL, sh_name nvarchar(50), sh_pass nvarchar(32), sh_usertype smallint NOT NULL DEFAULT 0,
  sh_flags smallint NOT NULL DEFAULT 0, sh_dept int NOT NULL DEFAULT 0, sh_center int NOT NULL DEFAULT 0,
  sh_mobile varchar(15), sh_macaddress nvarchar(20), centerKey int);
CREATE TABLE sh_menu (id nvarchar(10) PRIMARY KEY NOT NULL, parent_id nvarchar(10) NOT NULL DEFAULT '0', title nvarchar(100),
  has_parent smallint NOT NULL DEFAULT 0, TAGS nvarchar(50), menu_name nvarchar(50), form_name nvarchar(50));
CREATE TABLE sh_usersmenu (USERSCODE nvarchar(20) NOT NULL, MENUID nvarchar(10) NOT NULL, PARENTID nvarchar(10),
  CS_SHOW smallint NOT NULL DEFAULT 1, CS_ADD smallint NOT NULL DEFAULT 0, CS_EDIT smallint NOT NULL DEFAULT 0,
  CS_DELETE smallint NOT NULL DEFAULT 0, FLAGS smallint NOT NULL DEFAULT 1, HAS_PARENT smallint NOT NULL DEFAULT 0,
  PRIMARY KEY (USERSCODE, MENUID));
CREATE TABLE sh_CustomerPay (prkey int NOT NULL, paynum int NOT NULL, payamount money NOT NULL DEFAULT 0,
  payflags smallint NOT NULL DEFAULT 0, paytype smallint NOT NULL DEFAULT 1, paydate char(10), payartkey int NOT NULL DEFAULT 0,
  ChOwner int, insert_user int, edit_user int, PRIMARY KEY (prkey, paynum));
CREATE TABLE sh_ChequeOwners (co_key int PRIMARY KEY, co_name nvarchar(100));
CREATE TABLE sh_PrintProformas (pp_prKey int, pp_date char(10), pp_userid int);
CREATE TABLE sh_relations (prkey int PRIMARY KEY, prinvkey int);
CREATE TABLE sh_BossDiscount (bd_prkey int PRIMARY KEY, bd_prdiscount money, bd_bossdiscount money, bd_date char(10),
  bd_insertuserid int, bd_edituserid int);
CREATE TABLE sh_moadian (ShomareFactor nvarchar(20), FactorDate char(10), ReferenceNumber nvarchar(50));
CREATE TABLE sh_Sales (sale_artkey int, sale_trkey int, sale_order int, sale_counts float, sale_fee money);
CREATE TABLE sh_Calendar (mdate datetime PRIMARY KEY, sdate char(10));
CREATE TABLE sh_Commission (dptkey int, sale_amount money, sale_Commission float);
CREATE TABLE sh_fastreport (filename nvarchar(50) PRIMARY KEY, fileprn varbinary);
CREATE TABLE sh_ManagerMobile (mm_no varchar(15), mm_flags smallint);

CREATE TABLE _Proformas (pr_key INTEGER PRIMARY KEY AUTOINCREMENT, pr_Series int NOT NULL DEFAULT 0, pr_Num int,
  pr_Date datetime, pr_sdate char(10), pr_Dept int NOT NULL DEFAULT 0, pr_CustKey int NOT NULL DEFAULT 0,
  pr_OCNationalId2 char(1) NOT NULL DEFAULT '1', pr_Desc nvarchar(255) DEFAULT '');
CREATE TABLE _ProformaTranses (prtr_Key INTEGER PRIMARY KEY AUTOINCREMENT, prtr_ProformaKey int NOT NULL,
  prtr_Order int NOT NULL DEFAULT 0, prtr_Price money NOT NULL DEFAULT 0, prtr_DirectDiscount money NOT NULL DEFAULT 0);
CREATE TABLE _Dets (det_Key INTEGER PRIMARY KEY AUTOINCREMENT, det_ParentKey int, det_Num int, det_code nvarchar(25),
  det_Name nvarchar(255), det_OtherName nvarchar(255), det_GovCode nvarchar(30), det_DeptFree int, det_Dept int,
  det_Kind int, det_ChildrenDigitCount int, det_DashChildrenCode int, det_RC1 int, det_AddressBookKey int);
-- The accounting system forms a detail account's code from its parent's code and its number.
CREATE TRIGGER tr_Dets_code AFTER INSERT ON _Dets BEGIN
  UPDATE _Dets SET det_code = ifnull((SELECT p.det_code FROM _Dets p WHERE p.det_Key = new.det_ParentKey), '')
                              || substr('0000' || new.det_Num, -4)
  WHERE det_Key = new.det_Key;
END;
CREATE TABLE _InvCenters (ic_Key INTEGER PRIMARY KEY AUTOINCREMENT, ic_DetKey int, ic_ParentKey int, ic_Num int,
  ic_code nvarchar(25), ic_Name nvarchar(255), ic_OName nvarchar(255), ic_CDC int, ic_DCC int, ic_Roles int,
  ic_SalesDebSide int, ic_Blocked int, ic_SalesCalcGroupKey int);
CREATE TRIGGER tr_InvCenters_code AFTER INSERT ON _InvCenters BEGIN
  UPDATE _InvCenters SET ic_code = new.ic_ParentKey || '-' || new.ic_Num WHERE ic_Key = new.ic_Key;
END;
CREATE TABLE _AddressBook (ab_key INTEGER PRIMARY KEY AUTOINCREMENT, ab_Name nvarchar(50), ab_SurnameFirm nvarchar(100),
  ab_isfirm smallint NOT NULL DEFAULT 0, ab_NationalId varchar(20), ab_PostalCode varchar(10), ab_GUID varchar(36));
CREATE TABLE _Arts (art_key INTEGER PRIMARY KEY AUTOINCREMENT, art_date datetime, art_Dept int, art_RefNum int, art_state smallint);
CREATE TABLE _Mats (mat_key int PRIMARY KEY, mat_code varchar(20), mat_name nvarchar(100), mat_unit int,
  mat_IsSellable smallint, mat_cdc smallint);
CREATE TABLE _Units (ut_num int PRIMARY KEY, ut_name nvarchar(20));
CREATE TABLE _users (u_num int PRIMARY KEY, u_name varchar(50));
CREATE TABLE _InvPreArts (ipart_key INTEGER PRIMARY KEY AUTOINCREMENT, ipart_num int);
CREATE TABLE _Stocks (st_key int PRIMARY KEY, st_code int, st_name nvarchar(50));

CREATE VIEW sh_vwcustomer AS
  SELECT ic_Key AS ic_key, ic_code, ic_Name, ic_ParentKey, det_code, det_GovCode AS mobile, det_AddressBookKey
  FROM _InvCenters, _Dets WHERE ic_DetKey = det_Key;
CREATE VIEW sh_vwProformas0 AS
  SELECT p.pr_key AS pr_Key, p.pr_OCNationalId2 AS flags, p.pr_Series, p.pr_Num, p.pr_Dept AS dpt_num, p.pr_sdate AS sdate,
         p.pr_CustKey, c.ic_Name, c.ic_code,
         CAST((SELECT sum(t.prtr_Price - t.prtr_DirectDiscount) * 100 FROM _ProformaTranses t WHERE t.prtr_ProformaKey = p.pr_key) AS money) AS net_Price,
         CAST((SELECT sum(payamount) FROM sh_CustomerPay cp WHERE cp.prkey = p.pr_key AND cp.payartkey > 0) AS money) AS cust_pay
  FROM _Proformas p LEFT JOIN _InvCenters c ON c.ic_Key = p.pr_CustKey;
CREATE VIEW sh_vwProformas AS SELECT * FROM sh_vwProformas0;
CREATE VIEW sh_vwCustomerProformas AS SELECT * FROM sh_vwProformas0;
CREATE VIEW sh_vwCustomerPay AS
  SELECT cp.*, p.pr_Series, p.pr_Num, p.pr_Dept AS dpt_num, c.ic_Name
  FROM sh_CustomerPay cp JOIN _Proformas p ON p.pr_key = cp.prkey LEFT JOIN _InvCenters c ON c.ic_Key = p.pr_CustKey;
CREATE TABLE _SalesArts (sart_ArtKey int PRIMARY KEY, sart_Num int, sart_OCEcoCode char(1) NOT NULL DEFAULT '0', sart_DocKind int NOT NULL DEFAULT 0);
CREATE TABLE _SalesTranses (str_key INTEGER PRIMARY KEY AUTOINCREMENT, str_ArtKey int, str_Order int, str_UnitPrice money,
  str_price money, str_directdiscount money, str_amount float);
CREATE VIEW sh_vwAllSales AS
  SELECT s.sart_ArtKey AS sart_artkey, t.str_key, t.str_Order / 1024 AS srow, t.str_amount AS iptr_amount, t.str_UnitPrice * 100 AS str_unitprice
  FROM _SalesArts s, _SalesTranses t WHERE t.str_ArtKey = s.sart_ArtKey;
CREATE TABLE _TariffLines (tarl_Key INTEGER PRIMARY KEY AUTOINCREMENT, tar_StDate datetime, tar_EndDate datetime, mat_key int,
  tar_CustCalcGroupKey int, tarl_Disabled smallint NOT NULL DEFAULT 0, tarl_UnitPrice money);
CREATE VIEW sh_vwTariffs AS
  SELECT tarl_Key, tar_StDate, tar_EndDate, mat_key, tar_CustCalcGroupKey, tarl_Disabled, tarl_UnitPrice * 100 AS tarl_UnitPrice FROM _TariffLines;
CREATE VIEW sh_vwInvoice AS
  SELECT prtr_ProformaKey AS pr_key, prtr_Price * 100 AS prtr_price, 0 AS prtr_TransKind, prtr_Order AS orders FROM _ProformaTranses;
CREATE VIEW sh_vwBossDiscount AS
  SELECT bd_prkey AS pr_key, -bd_bossdiscount AS prtr_price, 1 AS prtr_TransKind, 0 AS orders FROM sh_BossDiscount;
CREATE TABLE _Transfers (kind int, iartKey int, artKey int, artDate datetime, sdate char(10), stKey int, stCode int, stName nvarchar(50),
  stCenter int, targetSTKey int, icKey int, icCode nvarchar(25), icName nvarchar(255), iakKey int, iakCode nvarchar(20), iakName nvarchar(50),
  cnt float, matSum float, art_RefNum int);
CREATE VIEW sh_vwSend AS SELECT iartKey, artKey, artDate, sdate, stKey, stCode, stName, stCenter, targetSTKey, icKey, icCode, icName,
  iakKey, iakCode, iakName, cnt, matSum, art_RefNum FROM _Transfers WHERE kind = 1;
CREATE VIEW sh_vwReceive AS SELECT iartKey, artKey, artDate, sdate, stKey, stCode, stName, stCenter, targetSTKey, icKey, icCode, icName,
  iakKey, iakCode, iakName, cnt, matSum, art_RefNum FROM _Transfers WHERE kind = 13;
CREATE VIEW sh_vwmenuitems AS
  SELECT um.USERSCODE AS userscode, m.menu_name AS Menu_Name, m.form_name AS FORM_NAME, um.CS_SHOW
  FROM sh_usersmenu um, sh_menu m WHERE m.id = um.MENUID;

INSERT INTO sh_constant VALUES ('1.0.0.0', 'http://x', 50000, 5000, 7000);
INSERT INTO sh_users (sh_userid, sh_name, sh_pass, sh_usertype, sh_flags, sh_dept, sh_center, sh_mobile) VALUES
  (0, 'مدیر', 'AA', 2, 0, 0, 0, NULL), (5, 'شعبه یک', 'BB', 0, 1, 12, 3, '09120000001'), (7, 'شعبه دو', 'CC', 0, 1, 14, 4, NULL),
  (9, 'نقش فروش', '', 3, 0, 0, 0, NULL);
INSERT INTO sh_menu VALUES ('10', '0', 'فروش', 1, NULL, 'mnuSale', NULL), ('1001', '10', 'پیش فاکتور', 0, NULL, 'mnuPro', 'frmPro'),
  ('1002', '10', 'ورود', 0, NULL, NULL, 'logon'), ('97', '0', 'شعب', 1, NULL, NULL, NULL), ('9701', '97', 'شعبه ۱۲', 0, '12', 'mnuShops', NULL);
INSERT INTO sh_usersmenu (USERSCODE, MENUID, PARENTID, FLAGS, HAS_PARENT) VALUES
  ('5', '10', '0', 1, 1), ('5', '1001', '10', 1, 0), ('5', '9701', '97', 1, 0);
INSERT INTO sh_ChequeOwners VALUES (1, 'بانک ملی'), (2, 'بانک ملت');
INSERT INTO _Dets (det_ParentKey, det_Num, det_Name) VALUES (0, 32, 'مشتریان');
INSERT INTO _Dets (det_ParentKey, det_Num, det_Name, det_GovCode, det_AddressBookKey, det_DeptFree, det_Dept) VALUES
  (1, 1, 'علی رضایی', '09121234567', 1, 0, 12);
INSERT INTO _InvCenters (ic_DetKey, ic_ParentKey, ic_Num, ic_Name) VALUES (2, 310, 1, 'علی رضایی');
INSERT INTO _AddressBook (ab_Name, ab_SurnameFirm, ab_isfirm, ab_NationalId) VALUES ('علی', 'رضایی', 0, '0012345678');
INSERT INTO _Proformas (pr_Series, pr_Num, pr_Date, pr_sdate, pr_Dept, pr_CustKey, pr_OCNationalId2) VALUES
  (1403, 1, '2024-03-20 00:00:00.000', '1403/01/01', 12, 1, '2'),
  (1403, 2, '2024-04-01 00:00:00.000', '1403/01/13', 12, 1, '4'),
  (1403, 3, '2024-05-01 00:00:00.000', '1403/02/12', 14, 1, '1');
INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_Price, prtr_DirectDiscount) VALUES
  (1, 1024, 1000, 100), (1, 2048, 500, 0), (2, 1024, 2000, 0), (3, 1024, 300, 0);
INSERT INTO sh_CustomerPay (prkey, paynum, payamount, payflags, paytype, paydate, payartkey, ChOwner, insert_user) VALUES
  (1, 1, 100000, 0, 1, '1403/01/02', 11, NULL, 5), (1, 2, 20000, 1, 2, '1403/01/05', 0, 2, NULL), (3, 1, 30000, 0, 3, '1403/02/12', 12, NULL, 7);
INSERT INTO sh_PrintProformas VALUES (1, '1403/01/03', 5), (1, '1403/01/04', 5);
INSERT INTO _Arts (art_date, art_Dept, art_state) VALUES ('2024-03-20 00:00:00.000', 12, 1), ('2024-04-02 00:00:00.000', 12, 0);
INSERT INTO _Mats VALUES (100, 'M-100', 'تشک طبی', 1, 1, 0), (101, 'M-101', 'بالش', 1, 1, 0), (102, 'M-102', 'قدیمی', 1, 0, 0);
INSERT INTO _Units VALUES (1, 'عدد');
INSERT INTO _users VALUES (1, 'ravok1'), (2, 'ravok2');
INSERT INTO _Stocks VALUES (10, 10, 'مرکزی'), (21, 21, 'شعبه');
INSERT INTO _InvPreArts VALUES (500, 1);
INSERT INTO sh_relations VALUES (1, 500), (3, NULL);
INSERT INTO sh_ManagerMobile VALUES ('09120000009', 0), ('09120000008', 1);
INSERT INTO sh_fastreport VALUES ('rep1.fr3', X'0102');
INSERT INTO _Arts (art_key, art_date, art_Dept, art_state) VALUES (900, '2024-03-20 00:00:00.000', 12, 1);
INSERT INTO _SalesArts VALUES (900, 77, '0', 1);
INSERT INTO _SalesTranses (str_ArtKey, str_Order, str_UnitPrice, str_price, str_directdiscount, str_amount) VALUES
  (900, 1024, 25, 50, 0, 2), (900, 2048, 10, 0, 0, 1);
INSERT INTO sh_Calendar VALUES ('2024-03-20 00:00:00.000', '1403/01/01'), ('2024-03-21 00:00:00.000', '1403/01/02');
INSERT INTO sh_Commission VALUES (12, 0, 0.01);
INSERT INTO _TariffLines (tar_StDate, tar_EndDate, mat_key, tar_CustCalcGroupKey, tarl_UnitPrice) VALUES
  ('2024-01-01 00:00:00.000', '2099-01-01 00:00:00.000', 100, 2, 50), ('2020-01-01 00:00:00.000', '2021-01-01 00:00:00.000', 100, 2, 40),
  (NULL, NULL, 100, 2, 45), ('2024-01-01 00:00:00.000', '2099-01-01 00:00:00.000', 100, 3, 60);
INSERT INTO sh_BossDiscount VALUES (3, 0, 2000, '1403/02/12', 5, 5);
INSERT INTO _Transfers VALUES
  (1, 501, 9001, '2024-03-20 00:00:00.000', '1403/01/01', 21, 21, 'شعبه', 3, 10, 3, '310-1', 'مرکز', 7, 'K7', 'حواله', 2, 15000.5, NULL),
  (13, 502, 9002, '2024-03-21 00:00:00.000', '1403/01/02', 10, 10, 'مرکزی', 3, 21, 3, '310-1', 'مرکز', 8, 'K8', 'رسید', 2, 15000.5, NULL);
