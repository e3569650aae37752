-- Tables of the shop-sales database (sh_ prefix). Both logical databases live in this one schema;
-- the accounting side starts with an underscore, so no name can collide.
-- Declared types keep the SQL Server names: the gateway reports column types from them.
-- "(max)" types are quoted: SQLite takes only numbers inside the parentheses of a type name.

CREATE TABLE sh_users (
  sh_userid           int PRIMARY KEY NOT NULL,
  sh_name             nvarchar(50),
  sh_pass             nvarchar(32),
  sh_usertype         smallint NOT NULL DEFAULT 0,
  sh_flags            smallint NOT NULL DEFAULT 0,
  sh_dept             int NOT NULL DEFAULT 0,
  sh_center           int NOT NULL DEFAULT 0,
  sh_stock1           int NOT NULL DEFAULT 0,
  sh_stock2           int NOT NULL DEFAULT 0,
  sh_detparentkey     int NOT NULL DEFAULT 0,
  sh_centerparentkey  int NOT NULL DEFAULT 0,
  shc_dept            nvarchar(10),
  shc_center          nvarchar(10),
  shc_stock1          nvarchar(10),
  shc_stock2          nvarchar(10),
  shc_detparentkey    nvarchar(25),
  shc_centerparentkey nvarchar(25),
  sh_years            nvarchar(4) NOT NULL DEFAULT '',
  sh_bdate            char(10) NOT NULL DEFAULT '',
  sh_edate            char(10) NOT NULL DEFAULT '',
  sh_starttime        char(5) NOT NULL DEFAULT '00:00',
  sh_endtime          char(5) NOT NULL DEFAULT '24:00',
  sh_mobile           nvarchar(15),
  sh_SUSPENDED        smallint NOT NULL DEFAULT 0,
  SH_ACTIVEMAC        smallint NOT NULL DEFAULT 0,
  sh_macaddress       nvarchar(20),
  sh_ravokkey         int,
  sh_levels           "nvarchar(max)",
  centerKey           int
);

-- id is hierarchical: the parent is the id without its last two characters.
-- menu_name (main-menu component) and form_name (command-right tag) feed sh_vwmenuitems.
CREATE TABLE sh_menu (
  id          nvarchar(10) PRIMARY KEY NOT NULL,
  parent_id   nvarchar(10) NOT NULL DEFAULT '0',
  title       nvarchar(100),
  has_parent  smallint NOT NULL DEFAULT 0,
  TAGS        nvarchar(50),
  menu_name   nvarchar(50),
  form_name   nvarchar(50)
);

-- The primary key matters: granting an item twice must fail, the rights editor relies on it.
CREATE TABLE sh_usersmenu (
  USERSCODE   nvarchar(20) NOT NULL,
  MENUID      nvarchar(10) NOT NULL,
  PARENTID    nvarchar(10),
  CS_SHOW     smallint NOT NULL DEFAULT 1,
  CS_ADD      smallint NOT NULL DEFAULT 0,
  CS_EDIT     smallint NOT NULL DEFAULT 0,
  CS_DELETE   smallint NOT NULL DEFAULT 0,
  FLAGS       smallint NOT NULL DEFAULT 1,
  HAS_PARENT  smallint NOT NULL DEFAULT 0,
  PRIMARY KEY (USERSCODE, MENUID)
);

-- One row. The five account keys are the ledger accounts the voucher procedures book against.
CREATE TABLE sh_constant (
  updatepath        nvarchar(255),
  AppVersion        nvarchar(30),
  SendSMStoUser     smallint DEFAULT 0,
  VersionType       nvarchar(50),
  MaxRemAmount      money DEFAULT 0,
  itrKey            int DEFAULT 0,
  iptrKey           int DEFAULT 0,
  PaymentLength     int DEFAULT 0,
  CustAccKey        int,
  ChequeAccKey      int,
  ChequePayAccKey   int,
  SalesReturnAccKey int,
  VatAccKey         int
);

CREATE TABLE sh_ManagerMobile (
  mm_no     nvarchar(15) PRIMARY KEY NOT NULL,
  mm_flags  smallint NOT NULL DEFAULT 0
);

CREATE TABLE sh_fastreport (
  filename  varchar(50) PRIMARY KEY NOT NULL COLLATE NOCASE,
  fileprn   "varbinary(max)"
);

-- Payments (payflags 0), refunds (1) and goods cancellations (2) of a proforma, in rials.
-- payartkey 0 = no voucher yet; it is NOT NULL because a NULL would disable every voucher command.
CREATE TABLE sh_CustomerPay (
  prkey        int NOT NULL,
  paynum       int NOT NULL,
  paytype      int NOT NULL DEFAULT 1,
  payflags     int NOT NULL DEFAULT 0,
  payamount    money NOT NULL DEFAULT 0,
  paydate      char(10),
  payfishno    nvarchar(20) DEFAULT '0',
  paydesc      nvarchar(255) DEFAULT '',
  paybpkey     int NOT NULL DEFAULT 0,
  ChOwner      int DEFAULT 1,
  payartkey    int NOT NULL DEFAULT 0,
  insert_user  int,
  insert_date  char(10),
  edit_user    int,
  edit_date    char(10),
  PRIMARY KEY (prkey, paynum)
);
CREATE INDEX ix_CustomerPay_artkey ON sh_CustomerPay(payartkey);

CREATE TABLE sh_branchpos (
  bp_userid  int NOT NULL,
  bp_key     int NOT NULL,
  bp_code    nvarchar(25) DEFAULT '',
  bp_name    nvarchar(255) DEFAULT '',
  bp_acc     nvarchar(25) DEFAULT '',
  bp_acckey  int DEFAULT 0,
  bp_type    smallint NOT NULL DEFAULT 0,
  PRIMARY KEY (bp_userid, bp_key)
);

CREATE TABLE sh_ChequeOwners (
  co_key      int PRIMARY KEY NOT NULL,
  co_name     nvarchar(100) DEFAULT '',
  co_accKey   int DEFAULT 0,
  co_AccCode  nvarchar(25) DEFAULT '0',
  co_accName  nvarchar(255) DEFAULT '',
  co_DetKey   int DEFAULT 0,
  co_detCode  nvarchar(25) DEFAULT '0',
  co_DetName  nvarchar(255) DEFAULT ''
);

CREATE TABLE sh_PrintProformas (
  pp_key     INTEGER PRIMARY KEY AUTOINCREMENT,
  pp_prKey   int NOT NULL,
  pp_date    char(10),
  pp_userid  int
);
CREATE INDEX ix_PrintProformas_pr ON sh_PrintProformas(pp_prKey);

CREATE TABLE sh_relations (
  prkey     int PRIMARY KEY NOT NULL,
  prinvkey  int
);

-- Amounts in rials.
CREATE TABLE sh_BossDiscount (
  bd_prkey         int PRIMARY KEY NOT NULL,
  bd_prdiscount    money DEFAULT 0,
  bd_bossdiscount  money DEFAULT 0,
  bd_date          char(10),
  bd_insertuserid  int,
  bd_edituserid    int
);

-- Entries recorded by sh_GenerateBossDiscount: kind 12 management discount (one current value),
-- kind 11 write-off of a remainder (cumulative, may be negative). Amounts in rials / 100, as passed.
-- Kept apart from _ProformaTranses so that line counts, line order and clearing line discounts
-- only ever see goods lines.
CREATE TABLE sh_BossDiscountItems (
  bdi_key     INTEGER PRIMARY KEY AUTOINCREMENT,
  bdi_prkey   int NOT NULL,
  bdi_kind    smallint NOT NULL,
  bdi_amount  money NOT NULL,
  bdi_date    char(10),
  bdi_userid  int
);
CREATE INDEX ix_BossDiscountItems_pr ON sh_BossDiscountItems(bdi_prkey);

CREATE TABLE sh_mats (
  sh_matkey  int PRIMARY KEY NOT NULL
);

CREATE TABLE sh_moadian (
  ShomareFactor    nvarchar(30) NOT NULL,
  FactorDate       char(10) NOT NULL,
  ReferenceNumber  nvarchar(50),
  PRIMARY KEY (ShomareFactor, FactorDate)
);

-- Tracking numbers taken from the taxpayer portal, waiting for sh_updatemoadian to merge them.
CREATE TABLE sh_moadianImport (
  ShomareFactor    nvarchar(30) NOT NULL,
  FactorDate       char(10) NOT NULL,
  ReferenceNumber  nvarchar(50),
  imported_at      datetime,
  PRIMARY KEY (ShomareFactor, FactorDate)
);

-- Invoice lines as they were before the VAT was recalculated; rials.
CREATE TABLE sh_Sales (
  sale_artkey    int NOT NULL,
  sale_trkey     int NOT NULL,
  sale_order     int,
  sale_matkey    int,
  sale_counts    float,
  sale_fee       money,
  sale_rowfee    money,
  sale_discount  money,
  sale_taxfee    money,
  PRIMARY KEY (sale_artkey, sale_trkey)
);

CREATE TABLE sh_Commission (
  dptkey           int NOT NULL,
  sale_amount      money NOT NULL DEFAULT 0,
  sale_Commission  float NOT NULL DEFAULT 0,
  PRIMARY KEY (dptkey, sale_Commission)
);

-- mdate is the Gregorian day at midnight in the canonical text form; gdate its date part, which
-- the views join on so that the time part of a stored date-time never matters.
CREATE TABLE sh_Calendar (
  mdate  datetime PRIMARY KEY NOT NULL,
  sdate  char(10) NOT NULL UNIQUE,
  gdate  char(10) NOT NULL UNIQUE,
  yy     int NOT NULL,
  mm     int NOT NULL,
  dd     int NOT NULL,
  mt     nvarchar(20) NOT NULL,
  wd     int NOT NULL
);
