-- Tables of the accounting database (underscore prefix), shared with the head office's system.
-- Amount columns of line and voucher tables hold rials / 100; the views multiply back.
-- Date-times are text 'YYYY-MM-DD HH:MM:SS.SSS'; accounting dates are at midnight.
-- Every column the client leaves out of an insert has a default.

CREATE TABLE _Proformas (
  pr_key                    INTEGER PRIMARY KEY AUTOINCREMENT,
  pr_DocKind                smallint NOT NULL DEFAULT 0,
  pr_Dept                   int NOT NULL DEFAULT 0,
  pr_CalcState              smallint NOT NULL DEFAULT 0,
  pr_Series                 int NOT NULL DEFAULT 0,
  pr_Num                    int,
  pr_Date                   datetime,
  pr_CustKey                int NOT NULL DEFAULT 0,
  pr_SalesRepKey            int,
  pr_SalesAgentKey          int,
  pr_DebSide                smallint NOT NULL DEFAULT 0,
  pr_SalesKindKey           int NOT NULL DEFAULT 1,
  pr_SalesCenterKey         int NOT NULL DEFAULT 0,
  pr_DeliveryCondKey        int NOT NULL DEFAULT 1,
  pr_PaymentMethodKey       int NOT NULL DEFAULT 1,
  pr_DeliveryAddr           "nvarchar(max)" DEFAULT '',
  pr_SimulateDirectInfAsAD  smallint NOT NULL DEFAULT 0,
  pr_ComboMatDisplay        smallint NOT NULL DEFAULT 0,
  pr_MatSumDisplay          smallint NOT NULL DEFAULT 0,
  pr_NoCurrInFF             smallint NOT NULL DEFAULT 0,
  pr_KeepDescInFF           smallint NOT NULL DEFAULT 1,
  pr_Desc                   nvarchar(255) DEFAULT '',
  pr_OtherNum               int NOT NULL DEFAULT 0,
  -- state "0".."4"; must stay a plain char(1) column so that flags = 2 and flags = '2' both match
  pr_OCNationalId2          char(1) NOT NULL DEFAULT '0',
  -- these two spare columns hold amounts (rials): cancelled goods and refunded money
  pr_OCNationalId           money NOT NULL DEFAULT 0,
  pr_ImpID                  money NOT NULL DEFAULT 0
);
CREATE INDEX ix_Proformas_num ON _Proformas(pr_Series, pr_Num);
CREATE INDEX ix_Proformas_cust ON _Proformas(pr_CustKey);
-- the views join the calendar on the date part
CREATE INDEX ix_Proformas_gdate ON _Proformas(substr(pr_Date, 1, 10));

CREATE TABLE _ProformaTranses (
  prtr_Key                  INTEGER PRIMARY KEY AUTOINCREMENT,
  prtr_ProformaKey          int NOT NULL DEFAULT 0,
  prtr_Order                int NOT NULL DEFAULT 0,
  prtr_TransKind            smallint NOT NULL DEFAULT 0,
  prtr_MatKey               int NOT NULL DEFAULT 0,
  prtr_Amount               float NOT NULL DEFAULT 1,
  prtr_UseMinorUnit         smallint NOT NULL DEFAULT 0,
  prtr_PriceOrg             smallint NOT NULL DEFAULT 1,
  prtr_PriceKind            smallint NOT NULL DEFAULT 0,
  prtr_HideUnitPrice        smallint NOT NULL DEFAULT 0,
  prtr_TariffLineKey        int DEFAULT 0,
  prtr_UnitPrice            money NOT NULL DEFAULT 0,
  prtr_Price                money NOT NULL DEFAULT 0,
  prtr_DirectDiscount       money NOT NULL DEFAULT 0,
  prtr_DirectTax            money NOT NULL DEFAULT 0,
  prtr_DirectFare           money NOT NULL DEFAULT 0,
  prtr_PaymentMethodKey     int DEFAULT 1,
  prtr_MatSpec              nvarchar(255) DEFAULT '',
  prtr_ComboMatState        smallint NOT NULL DEFAULT 0,
  prtr_Desc                 nvarchar(255),
  prtr_State                smallint NOT NULL DEFAULT 0,
  prtr_Inserter             int,
  prtr_Confirmed            smallint NOT NULL DEFAULT 0,
  prtr_Confirmer            int,
  prtr_OtherNum             int DEFAULT 0,
  prtr_TariffChangeRuleKey1  int,
  prtr_TariffChangeRuleKey2  int,
  prtr_TariffChangeRuleKey3  int,
  prtr_TariffChangeRuleKey4  int,
  prtr_TariffChangeRuleKey5  int,
  prtr_TariffChangeRuleKey6  int,
  prtr_TariffChangeRuleKey7  int,
  prtr_TariffChangeRuleKey8  int,
  prtr_TariffChangeRuleKey9  int,
  prtr_TariffChangeRuleKey10 int,
  prtr_ODesc                nvarchar(255)
);
CREATE INDEX ix_ProformaTranses_pr ON _ProformaTranses(prtr_ProformaKey, prtr_Order);

-- Warehouse requests, written only by sh_GenerateInvArts.
CREATE TABLE _InvPreArts (
  ipart_key      INTEGER PRIMARY KEY AUTOINCREMENT,
  ipart_num      int NOT NULL,
  ipart_Series   int,
  ipart_Date     datetime,
  ipart_Dept     int,
  ipart_PrKey    int,
  ipart_CustKey  int,
  ipart_Desc     nvarchar(255)
);

CREATE TABLE _InvPreTranses (
  iptr_Key           INTEGER PRIMARY KEY AUTOINCREMENT,
  iptr_Order         int NOT NULL DEFAULT 0,
  iptr_InvPreArtKey  int NOT NULL,
  iptr_MatKey        int NOT NULL,
  iptr_Reserved      smallint NOT NULL DEFAULT 0,
  iptr_Amount        float NOT NULL DEFAULT 0,
  iptr_StockKey      int,
  iptr_PrTransKey    int
);
CREATE INDEX ix_InvPreTranses_art ON _InvPreTranses(iptr_InvPreArtKey, iptr_Order);
CREATE INDEX ix_InvPreTranses_mat ON _InvPreTranses(iptr_MatKey, iptr_StockKey);
CREATE INDEX ix_InvPreTranses_prtr ON _InvPreTranses(iptr_PrTransKey);

-- art_Kind: 1 accounting, 2 inventory, 3 sales.
CREATE TABLE _Arts (
  art_key      INTEGER PRIMARY KEY AUTOINCREMENT,
  art_Num      int,
  art_Year     int,
  art_date     datetime NOT NULL,
  art_state    smallint NOT NULL DEFAULT 0,
  art_Kind     smallint NOT NULL DEFAULT 1,
  art_RefNum   int,
  art_Dept     int NOT NULL DEFAULT 0,
  art_Desc     nvarchar(255),
  art_Creator  int
);
CREATE INDEX ix_Arts_date ON _Arts(art_date);
CREATE INDEX ix_Arts_gdate ON _Arts(substr(art_date, 1, 10));

CREATE TABLE _Transes (
  tr_Key        INTEGER PRIMARY KEY AUTOINCREMENT,
  tr_ArtKey     int NOT NULL,
  tr_Order      int NOT NULL,
  tr_AccKey     int,
  tr_Deb        money NOT NULL DEFAULT 0,
  tr_Cre        money NOT NULL DEFAULT 0,
  tr_CheckMarks smallint NOT NULL DEFAULT 0,
  tr_TotalState smallint NOT NULL DEFAULT 0,
  tr_OwnerSW    smallint NOT NULL DEFAULT 0,
  tr_CFCDocRel  smallint NOT NULL DEFAULT 0,
  tr_SalesKind  smallint NOT NULL DEFAULT 0,
  tr_OrgArtKey  int,
  tr_CFCDocKey  int,
  tr_Desc       nvarchar(255),
  tr_DueNum     nvarchar(20),
  tr_DueDate    datetime,
  tr_DetKey1    int,
  tr_DetKey2    int,
  tr_DetKey3    int,
  UNIQUE (tr_ArtKey, tr_Order)
);

-- Cheque documents: cfcd_Kind 1 received, 2 issued.
CREATE TABLE _CFCDocs (
  cfcd_key       INTEGER PRIMARY KEY AUTOINCREMENT,
  cfcd_Kind      smallint NOT NULL DEFAULT 1,
  cfcd_Num       nvarchar(20),
  cfcd_DueDate   datetime,
  cfcd_Amount    money NOT NULL DEFAULT 0,
  cfcd_DetKey    int,
  cfcd_OwnerKey  int,
  cfcd_State     smallint NOT NULL DEFAULT 0
);

-- sart_Key is the row key the invoice list orders and selects by; sart_ArtKey the voucher.
CREATE TABLE _SalesArts (
  sart_Key        INTEGER PRIMARY KEY AUTOINCREMENT,
  sart_ArtKey     int NOT NULL UNIQUE,
  sart_Num        int,
  sart_Series     int,
  sart_OCEcoCode  smallint NOT NULL DEFAULT 0,
  sart_DocKind    smallint NOT NULL DEFAULT 0,
  sart_CustKey    int,
  sart_PrKey      int
);

CREATE TABLE _SalesTranses (
  str_key             INTEGER PRIMARY KEY AUTOINCREMENT,
  str_ArtKey          int NOT NULL,
  str_Order           int NOT NULL DEFAULT 0,
  str_MatKey          int,
  str_Amount          float NOT NULL DEFAULT 0,
  str_UnitPrice       money NOT NULL DEFAULT 0,
  str_price           money NOT NULL DEFAULT 0,
  str_directdiscount  money NOT NULL DEFAULT 0,
  str_DirectTax       money NOT NULL DEFAULT 0,
  str_PriceOrg        smallint NOT NULL DEFAULT 1,
  str_TariffLineKey   int,
  str_PrTransKey      int,
  str_TariffChangeRuleKey1  int,
  str_TariffChangeRuleKey2  int,
  str_TariffChangeRuleKey3  int,
  str_TariffChangeRuleKey4  int,
  str_TariffChangeRuleKey5  int,
  str_TariffChangeRuleKey6  int,
  str_TariffChangeRuleKey7  int,
  str_TariffChangeRuleKey8  int,
  str_TariffChangeRuleKey9  int,
  str_TariffChangeRuleKey10 int
);
CREATE INDEX ix_SalesTranses_art ON _SalesTranses(str_ArtKey, str_Order);

CREATE TABLE _AddressBook (
  ab_key           INTEGER PRIMARY KEY AUTOINCREMENT,
  ab_Name          nvarchar(100),
  ab_SurnameFirm   nvarchar(150),
  ab_NationalId    nvarchar(20),
  ab_NationalId2   nvarchar(20),
  ab_EcoCode       nvarchar(20),
  ab_MainPhoneNum  nvarchar(20),
  ab_CellPhoneNum  nvarchar(20),
  ab_MainFaxNum    nvarchar(20),
  ab_PostalCode    nvarchar(20),
  ab_AreaCode      nvarchar(10),
  ab_Address       nvarchar(500),
  ab_Gender        smallint NOT NULL DEFAULT 1,
  ab_IsFirm        smallint NOT NULL DEFAULT 0,
  ab_FirmKind      smallint NOT NULL DEFAULT 0,
  ab_GUID          nvarchar(36)
);

-- det_code is formed by the database (trigger) from the parent's code and det_Num.
CREATE TABLE _Dets (
  det_Key                INTEGER PRIMARY KEY AUTOINCREMENT,
  det_ParentKey          int NOT NULL DEFAULT 0,
  det_Num                int NOT NULL DEFAULT 0,
  det_code               nvarchar(25),
  det_Name               nvarchar(255),
  det_OtherName          nvarchar(500),
  det_GovCode            nvarchar(30),
  det_DeptFree           int NOT NULL DEFAULT 0,
  det_Dept               int NOT NULL DEFAULT 0,
  det_Kind               smallint NOT NULL DEFAULT 0,
  det_ChildrenDigitCount smallint NOT NULL DEFAULT 0,
  det_DashChildrenCode   smallint NOT NULL DEFAULT 0,
  det_RC1                smallint NOT NULL DEFAULT 1,
  det_AddressBookKey     int
);
CREATE INDEX ix_Dets_code ON _Dets(det_code);
CREATE INDEX ix_Dets_parent ON _Dets(det_ParentKey, det_Num);

-- ic_code is formed by the database like det_code; ic_ChildrenDigitCount gives the width of the
-- children's numbers (4 unless a parent says otherwise).
CREATE TABLE _InvCenters (
  ic_Key                INTEGER PRIMARY KEY AUTOINCREMENT,
  ic_DetKey             int,
  ic_ParentKey          int NOT NULL DEFAULT 0,
  ic_Num                int NOT NULL DEFAULT 0,
  ic_code               nvarchar(25),
  ic_Name               nvarchar(255),
  ic_OName              nvarchar(500),
  ic_CDC                smallint NOT NULL DEFAULT 0,
  ic_DCC                smallint NOT NULL DEFAULT 0,
  ic_Roles              int NOT NULL DEFAULT 5,
  ic_SalesDebSide       smallint NOT NULL DEFAULT 0,
  ic_Blocked            smallint NOT NULL DEFAULT 0,
  ic_SalesCalcGroupKey  int,
  ic_ChildrenDigitCount smallint NOT NULL DEFAULT 4
);
CREATE INDEX ix_InvCenters_code ON _InvCenters(ic_code);
CREATE INDEX ix_InvCenters_det ON _InvCenters(ic_DetKey);
CREATE INDEX ix_InvCenters_parent ON _InvCenters(ic_ParentKey, ic_Num);

CREATE TABLE _Mats (
  mat_key         int PRIMARY KEY NOT NULL,
  mat_code        nvarchar(25),
  mat_name        nvarchar(255),
  mat_unit        int,
  mat_IsSellable  smallint NOT NULL DEFAULT 1,
  mat_IsService   smallint NOT NULL DEFAULT 0,
  mat_cdc         smallint NOT NULL DEFAULT 0,
  mat_PartNum     nvarchar(30),
  mat_OName       nvarchar(255)
);

CREATE TABLE _Units (
  ut_num   int PRIMARY KEY NOT NULL,
  ut_name  nvarchar(50)
);

-- st_CenterKey: the invoice centre that stands for this store as a transfer party.
CREATE TABLE _Stocks (
  st_key        int PRIMARY KEY NOT NULL,
  st_code       nvarchar(10),
  st_name       nvarchar(100),
  st_CenterKey  int
);

CREATE TABLE _depts (
  dpt_Num   int PRIMARY KEY NOT NULL,
  dpt_code  nvarchar(10),
  dpt_Name  nvarchar(100)
);

CREATE TABLE _SalesCenters (
  sc_key      int PRIMARY KEY NOT NULL,
  sc_code     nvarchar(10),
  sc_Name     nvarchar(100),
  sc_address  nvarchar(255)
);

CREATE TABLE _accs (
  acc_key   int PRIMARY KEY NOT NULL,
  acc_code  nvarchar(20),
  acc_name  nvarchar(255)
);

CREATE TABLE _TariffChangeRules (
  tcr_key         int PRIMARY KEY NOT NULL,
  tcr_name        nvarchar(100),
  tcr_percent     int NOT NULL DEFAULT 0,
  tcr_ResultKind  smallint NOT NULL DEFAULT 0,
  tcr_Disabled    smallint NOT NULL DEFAULT 0,
  tcr_order       int NOT NULL DEFAULT 0
);

CREATE TABLE _users (
  u_num   int PRIMARY KEY NOT NULL,
  u_name  nvarchar(100)
);

-- Price lists. tar_EndDate NULL = open-ended; a closing date is stored at the end of its day so
-- that comparing with the current date-time keeps the tariff during its last day.
CREATE TABLE _Tariffs (
  tar_Key               INTEGER PRIMARY KEY AUTOINCREMENT,
  tar_Code              nvarchar(25),
  tar_Name              nvarchar(100),
  tar_StDate            datetime,
  tar_EndDate           datetime,
  tar_CustCalcGroupKey  int NOT NULL DEFAULT 0
);

CREATE TABLE _TariffLines (
  tarl_Key        INTEGER PRIMARY KEY AUTOINCREMENT,
  tarl_TariffKey  int NOT NULL,
  tarl_MatKey     int NOT NULL,
  tarl_UnitPrice  money NOT NULL DEFAULT 0,
  tarl_Disabled   smallint NOT NULL DEFAULT 0
);
CREATE INDEX ix_TariffLines_mat ON _TariffLines(tarl_MatKey);

CREATE TABLE _SalesCalcGroups (
  scg_Key   int PRIMARY KEY NOT NULL,
  scg_Name  nvarchar(100)
);

CREATE TABLE _PaymentMethods (
  pm_Key   int PRIMARY KEY NOT NULL,
  pm_Code  int NOT NULL,
  pm_Name  nvarchar(50)
);

CREATE TABLE _SalesKinds (
  sk_Key   int PRIMARY KEY NOT NULL,
  sk_Code  int NOT NULL,
  sk_Name  nvarchar(50)
);

CREATE TABLE _DeliveryConds (
  dc_Key   int PRIMARY KEY NOT NULL,
  dc_Code  int NOT NULL,
  dc_Name  nvarchar(50)
);

-- iak_Sign: +1 receipt, -1 issue.
CREATE TABLE _InvArtKinds (
  iak_Key   int PRIMARY KEY NOT NULL,
  iak_Code  nvarchar(10),
  iak_Name  nvarchar(100),
  iak_Sign  smallint NOT NULL
);

-- Inventory header of a voucher (one per _Arts row of kind 2).
CREATE TABLE _InvArts (
  iart_ArtKey          int PRIMARY KEY NOT NULL,
  iart_Num             int NOT NULL,
  iart_KindKey         int NOT NULL,
  iart_StockKey        int NOT NULL,
  iart_InvCenterKey    int,
  iart_TargetStockKey  int,
  iart_PreArtKey       int
);
CREATE INDEX ix_InvArts_kind ON _InvArts(iart_KindKey);

CREATE TABLE _InvTranses (
  itr_Key             INTEGER PRIMARY KEY AUTOINCREMENT,
  itr_ArtKey          int NOT NULL,
  itr_Order           int NOT NULL DEFAULT 0,
  itr_MatKey          int NOT NULL,
  itr_Amount          float NOT NULL DEFAULT 0,
  itr_InvPreTransKey  int
);
CREATE INDEX ix_InvTranses_art ON _InvTranses(itr_ArtKey, itr_Order);
CREATE INDEX ix_InvTranses_mat ON _InvTranses(itr_MatKey);
CREATE INDEX ix_InvTranses_pre ON _InvTranses(itr_InvPreTransKey);
