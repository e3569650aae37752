-- Indexes for look-ups that grow with the business: the goods search (sorted by name, looked up by
-- code), the next number of a series, the vouchers paired with one another, the request and the
-- invoice of a proforma, the cheque document of a voucher line, the stock of a store and customers
-- by national id and mobile. The query-plan test (tests/plans) keeps every client statement on them.
CREATE INDEX ix_Mats_name ON _Mats(mat_name);
CREATE INDEX ix_Mats_code ON _Mats(mat_code);
CREATE INDEX ix_Arts_year_num ON _Arts(art_Year, art_Num);
CREATE INDEX ix_Arts_refnum ON _Arts(art_RefNum);
CREATE INDEX ix_InvPreArts_series_num ON _InvPreArts(ipart_Series, ipart_num);
CREATE INDEX ix_InvPreArts_pr ON _InvPreArts(ipart_PrKey);
CREATE INDEX ix_InvArts_stock_num ON _InvArts(iart_StockKey, iart_Num);
CREATE INDEX ix_SalesArts_pr ON _SalesArts(sart_PrKey);
CREATE INDEX ix_SalesArts_num ON _SalesArts(sart_Num);
CREATE INDEX ix_Transes_cfcdoc ON _Transes(tr_CFCDocKey);
CREATE INDEX ix_AddressBook_nationalid ON _AddressBook(ab_NationalId);
CREATE INDEX ix_AddressBook_mobile ON _AddressBook(ab_CellPhoneNum);
CREATE INDEX ix_Dets_addressbook ON _Dets(det_AddressBookKey);
-- The reserved quantities of one store, summed for all its goods at once by the stock report.
CREATE INDEX ix_InvPreTranses_stock ON _InvPreTranses(iptr_StockKey, iptr_MatKey);
-- Proformas by number alone (the list's number filter, across series).
CREATE INDEX ix_Proformas_prnum ON _Proformas(pr_Num);
-- Lines by the accounting user who entered them (the kept user name of a proforma's first line).
CREATE INDEX ix_ProformaTranses_inserter ON _ProformaTranses(prtr_Inserter);
