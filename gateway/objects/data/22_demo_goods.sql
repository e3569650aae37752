-- Goods lines to try the item dialog on: P12 (state 1, cash, Vanak, customer C3) with one line on the
-- festival tariff of 1101 and one line carrying the cash discount (5 %) and VAT (10 %) rules.
-- Amounts as the item dialog stores them (rials / 100): 2 x 145,000,000 = 290,000,000;
-- discount 14,500,000; VAT 10 % of 275,500,000 = 27,550,000.
INSERT INTO _Proformas (pr_key, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_SalesKindKey, pr_SalesCenterKey,
                        pr_DeliveryCondKey, pr_PaymentMethodKey, pr_DeliveryAddr, pr_Desc, pr_OCNationalId2) VALUES
  (12, 2, seed_year(), 12, seed_date(0), 303, 1, 2, 1, 1, '', 'نمونه اقلام با تعرفه جشنواره و تخفیف', '1');

INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey, prtr_UnitPrice,
                              prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_PaymentMethodKey, prtr_Inserter,
                              prtr_OtherNum, prtr_TariffChangeRuleKey1, prtr_TariffChangeRuleKey2) VALUES
  (12, 1024, 1, 1, 6, 1150000, 1150000, 0,      0,      1, 101, 10, NULL, NULL),
  (12, 2048, 2, 2, 2, 1450000, 2900000, 145000, 275500, 1, 101, 21, 1, 4);

INSERT INTO sh_relations (prkey) VALUES (12);
