-- Proformas to try a change of terms on in the entry dialog (keys 3000-3999 are this file's):
-- P3001 (Vanak, state 1) a promotion paid by cheque whose lines carry the promotion discount (10 %) and VAT
-- (10 %) rules: turning it into a normal sale asks whether the discounts may go.
--   1 x 125,000,000 - 12,500,000 + 11,250,000 and 2 x 4,500,000 - 900,000 + 810,000.
-- P3002 (Tajrish, state 1) a normal cash sale with one line on the cash discount (5 %) and VAT: paying it by
-- cheque asks the same. 1 x 90,000,000 - 4,500,000 + 8,550,000.
-- Amounts as the item dialog stores them (rials / 100).
INSERT INTO _Proformas (pr_key, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_SalesKindKey, pr_SalesCenterKey,
                        pr_DeliveryCondKey, pr_PaymentMethodKey, pr_DeliveryAddr, pr_Desc, pr_OCNationalId2) VALUES
  (3001, 2, seed_year(), 3001, seed_date(0), 301, 2, 2, 2, 2, 'تحویل درب منزل', 'پروموشن با چک', '1'),
  (3002, 3, seed_year(), 3002, seed_date(0), 305, 1, 3, 1, 1, '', 'تخفیف نقدی', '1');

INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey, prtr_UnitPrice,
                              prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_PaymentMethodKey, prtr_Inserter,
                              prtr_OtherNum, prtr_TariffChangeRuleKey1, prtr_TariffChangeRuleKey2) VALUES
  (3001, 1024, 1, 1, 1, 1250000, 1250000, 125000, 112500, 2, 101, 10, 3, 4),
  (3001, 2048, 4, 2, 4, 45000,   90000,   9000,   8100,   2, 101, 21, 3, 4),
  (3002, 1024, 3, 1, 3, 900000,  900000,  45000,  85500,  1, 102, 31, 1, 4);

INSERT INTO sh_relations (prkey) VALUES (3001), (3002);
