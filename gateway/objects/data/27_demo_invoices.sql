-- Sales invoices for the invoice list, VAT and the taxpayer rows. Keys 6001-6999 (vouchers, invoices, lines,
-- goods). Amount columns of the lines are rials / 100.
--   6001 operational, VAT not yet accepted, three lines: one with a discount, one without VAT (Vanak, C1)
--   6002 / 6003 the last day of 1402 and the first day of 1403, both with VAT (Tajrish, C4)
--   6004 a note without VAT (Tajrish); 6005 a note without VAT of two lines (Vanak)
--   6006 operational without a customer, so no address-book row (Tajrish)
--   6007 operational, VAT accepted, 101 lines (Vanak, 1403)

-- A good whose taxpayer code starts with a zero (all 13 digits must reach the file); no longer sold, so the
-- goods searches do not list it.
INSERT INTO _Mats (mat_key, mat_code, mat_name, mat_unit, mat_IsSellable, mat_IsService, mat_cdc, mat_PartNum, mat_OName) VALUES
  (6001, '1302', 'بالش طبی کودک', 1, 0, 1, 0, '0710000138679', 'بالش طبی کودک');

INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc, art_Creator) VALUES
  (6001, 6001, seed_year(), seed_date(-4),         1, 3, 2, 'فاکتور فروش 6001', 1),
  (6002, 6002, 1402,        seed_iso('1402/12/29'), 1, 3, 3, 'فاکتور فروش 6002', 1),
  (6003, 6003, 1403,        seed_iso('1403/01/01'), 1, 3, 3, 'فاکتور فروش 6003', 1),
  (6004, 6004, seed_year(), seed_date(-3),         0, 3, 3, 'فاکتور فروش 6004', 1),
  (6005, 6005, seed_year(), seed_date(-2),         0, 3, 2, 'فاکتور فروش 6005', 1),
  (6006, 6006, seed_year(), seed_date(-2),         1, 3, 3, 'فاکتور فروش 6006', 1),
  (6007, 6007, 1403,        seed_iso('1403/06/01'), 1, 3, 2, 'فاکتور فروش 6007', 1);

INSERT INTO _SalesArts (sart_Key, sart_ArtKey, sart_Num, sart_Series, sart_OCEcoCode, sart_DocKind, sart_CustKey, sart_PrKey) VALUES
  (6001, 6001, 6001, seed_year(), 0, 0, 301, NULL),
  (6002, 6002, 6002, 1402,        1, 0, 304, NULL),
  (6003, 6003, 6003, 1403,        1, 0, 304, NULL),
  (6004, 6004, 6004, seed_year(), 0, 0, 305, NULL),
  (6005, 6005, 6005, seed_year(), 0, 0, 302, NULL),
  (6006, 6006, 6006, seed_year(), 2, 0, NULL, NULL),
  (6007, 6007, 6007, 1403,        2, 0, 301, NULL);

INSERT INTO _SalesTranses (str_key, str_ArtKey, str_Order, str_MatKey, str_Amount, str_UnitPrice, str_price,
                           str_directdiscount, str_DirectTax) VALUES
  (6001, 6001, 1024, 6001, 2, 1000000, 2000000, 100000, 190000),
  (6002, 6001, 2048, 1,    1, 1250000, 1250000, 0,      125000),
  (6003, 6001, 3072, 4,    1, 45000,   45000,   0,      0),
  (6004, 6002, 1024, 3,    1, 900000,  900000,  0,      81000),
  (6005, 6003, 1024, 3,    1, 900000,  900000,  0,      90000),
  (6006, 6004, 1024, 4,    2, 45000,   90000,   0,      0),
  (6007, 6005, 1024, 2,    1, 1450000, 1450000, 50000,  0),
  (6008, 6005, 2048, 4,    1, 45000,   45000,   0,      0),
  (6009, 6006, 1024, 4,    1, 45000,   45000,   0,      4500);

INSERT INTO _SalesTranses (str_key, str_ArtKey, str_Order, str_MatKey, str_Amount, str_UnitPrice, str_price,
                           str_directdiscount, str_DirectTax)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 101)
SELECT 6100 + i, 6007, 1024 * i, 4, 1, 45000, 45000, 0, 4500 FROM n;
