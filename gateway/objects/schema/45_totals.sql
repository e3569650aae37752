-- Proforma totals kept by triggers, so that the list reads each amount once per row instead of
-- summing the lines, management discounts and booked payments again for every column that shows
-- it, and the user of the first line instead of looking it up. sh_vwPrTotalsCalc is the one definition of the figures; every trigger stores what it answers
-- for the proformas a write touched, so a stored row always equals a fresh computation.

CREATE TABLE sh_ProformaTotals (
  pr_key    INTEGER PRIMARY KEY,
  gross     bigint NOT NULL DEFAULT 0,   -- goods lines (TransKind >= 0), rials
  disc      bigint NOT NULL DEFAULT 0,   -- shop (line) discounts
  tax       bigint NOT NULL DEFAULT 0,   -- VAT of the lines
  boss      bigint NOT NULL DEFAULT 0,   -- management discounts and write-offs
  cust_pay  bigint NOT NULL DEFAULT 0,   -- booked payments minus booked refunds
  u_name                                 -- accounting user who entered the first line
);

CREATE VIEW sh_vwPrTotalsCalc AS
SELECT p.pr_key,
       CAST(round(ifnull((SELECT sum(t.prtr_Price) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS gross,
       CAST(round(ifnull((SELECT sum(t.prtr_DirectDiscount) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS disc,
       CAST(round(ifnull((SELECT sum(t.prtr_DirectTax) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS tax,
       CAST(round(ifnull((SELECT sum(b.bdi_amount) FROM sh_BossDiscountItems b
                           WHERE b.bdi_prkey = p.pr_key), 0) * 100) AS bigint) AS boss,
       CAST(ifnull((SELECT sum(CASE b.payflags WHEN 0 THEN b.payamount WHEN 1 THEN -b.payamount ELSE 0 END)
                      FROM sh_vwBookedPay b WHERE b.prkey = p.pr_key), 0) AS bigint) AS cust_pay,
       (SELECT u.u_name FROM _ProformaTranses t JOIN _users u ON u.u_num = t.prtr_Inserter
         WHERE t.prtr_ProformaKey = p.pr_key ORDER BY t.prtr_Order LIMIT 1) AS u_name
FROM _Proformas p;

-- The header: a row appears with the proforma and goes with it.
CREATE TRIGGER trg_ProformaTotals_pr_ins AFTER INSERT ON _Proformas
BEGIN
  INSERT OR REPLACE INTO sh_ProformaTotals (pr_key, gross, disc, tax, boss, cust_pay, u_name)
  SELECT pr_key, gross, disc, tax, boss, cust_pay, u_name FROM sh_vwPrTotalsCalc WHERE pr_key = NEW.pr_key;
END;

CREATE TRIGGER trg_ProformaTotals_pr_del AFTER DELETE ON _Proformas
BEGIN
  DELETE FROM sh_ProformaTotals WHERE pr_key = OLD.pr_key;
END;

CREATE TRIGGER trg_ProformaTotals_pr_key AFTER UPDATE OF pr_key ON _Proformas
BEGIN
  DELETE FROM sh_ProformaTotals WHERE pr_key = OLD.pr_key;
  INSERT OR REPLACE INTO sh_ProformaTotals (pr_key, gross, disc, tax, boss, cust_pay, u_name)
  SELECT pr_key, gross, disc, tax, boss, cust_pay, u_name FROM sh_vwPrTotalsCalc WHERE pr_key = NEW.pr_key;
END;

-- Goods lines: gross, discount, VAT and the user of the first line.
CREATE TRIGGER trg_ProformaTotals_line_ins AFTER INSERT ON _ProformaTranses
BEGIN
  UPDATE sh_ProformaTotals SET (gross, disc, tax, u_name) =
      (SELECT c.gross, c.disc, c.tax, c.u_name FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key = NEW.prtr_ProformaKey;
END;

CREATE TRIGGER trg_ProformaTotals_line_upd
AFTER UPDATE OF prtr_ProformaKey, prtr_Order, prtr_TransKind, prtr_Price, prtr_DirectDiscount, prtr_DirectTax,
                prtr_Inserter ON _ProformaTranses
BEGIN
  UPDATE sh_ProformaTotals SET (gross, disc, tax, u_name) =
      (SELECT c.gross, c.disc, c.tax, c.u_name FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (OLD.prtr_ProformaKey, NEW.prtr_ProformaKey);
END;

CREATE TRIGGER trg_ProformaTotals_line_del AFTER DELETE ON _ProformaTranses
BEGIN
  UPDATE sh_ProformaTotals SET (gross, disc, tax, u_name) =
      (SELECT c.gross, c.disc, c.tax, c.u_name FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key = OLD.prtr_ProformaKey;
END;

-- Management discounts.
CREATE TRIGGER trg_ProformaTotals_boss_ins AFTER INSERT ON sh_BossDiscountItems
BEGIN
  UPDATE sh_ProformaTotals SET boss = (SELECT c.boss FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key = NEW.bdi_prkey;
END;

CREATE TRIGGER trg_ProformaTotals_boss_upd AFTER UPDATE OF bdi_prkey, bdi_amount ON sh_BossDiscountItems
BEGIN
  UPDATE sh_ProformaTotals SET boss = (SELECT c.boss FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (OLD.bdi_prkey, NEW.bdi_prkey);
END;

CREATE TRIGGER trg_ProformaTotals_boss_del AFTER DELETE ON sh_BossDiscountItems
BEGIN
  UPDATE sh_ProformaTotals SET boss = (SELECT c.boss FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key = OLD.bdi_prkey;
END;

-- Payments count once their voucher exists: a payment and a voucher both move cust_pay.
CREATE TRIGGER trg_ProformaTotals_pay_ins AFTER INSERT ON sh_CustomerPay
BEGIN
  UPDATE sh_ProformaTotals SET cust_pay = (SELECT c.cust_pay FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key = NEW.prkey;
END;

CREATE TRIGGER trg_ProformaTotals_pay_upd AFTER UPDATE OF prkey, payflags, payamount, payartkey ON sh_CustomerPay
BEGIN
  UPDATE sh_ProformaTotals SET cust_pay = (SELECT c.cust_pay FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (OLD.prkey, NEW.prkey);
END;

CREATE TRIGGER trg_ProformaTotals_pay_del AFTER DELETE ON sh_CustomerPay
BEGIN
  UPDATE sh_ProformaTotals SET cust_pay = (SELECT c.cust_pay FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key = OLD.prkey;
END;

CREATE TRIGGER trg_ProformaTotals_art_ins AFTER INSERT ON _Arts
BEGIN
  UPDATE sh_ProformaTotals SET cust_pay = (SELECT c.cust_pay FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (SELECT prkey FROM sh_CustomerPay WHERE payartkey = NEW.art_key);
END;

CREATE TRIGGER trg_ProformaTotals_art_key AFTER UPDATE OF art_key ON _Arts
BEGIN
  UPDATE sh_ProformaTotals SET cust_pay = (SELECT c.cust_pay FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (SELECT prkey FROM sh_CustomerPay WHERE payartkey IN (OLD.art_key, NEW.art_key));
END;

CREATE TRIGGER trg_ProformaTotals_art_del AFTER DELETE ON _Arts
BEGIN
  UPDATE sh_ProformaTotals SET cust_pay = (SELECT c.cust_pay FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (SELECT prkey FROM sh_CustomerPay WHERE payartkey = OLD.art_key);
END;

-- A renamed or renumbered accounting user: the proformas whose first line that user entered.
CREATE TRIGGER trg_ProformaTotals_user AFTER UPDATE OF u_num, u_name ON _users
BEGIN
  UPDATE sh_ProformaTotals SET u_name = (SELECT c.u_name FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (SELECT prtr_ProformaKey FROM _ProformaTranses WHERE prtr_Inserter IN (OLD.u_num, NEW.u_num));
END;

CREATE TRIGGER trg_ProformaTotals_user_ins AFTER INSERT ON _users
BEGIN
  UPDATE sh_ProformaTotals SET u_name = (SELECT c.u_name FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (SELECT prtr_ProformaKey FROM _ProformaTranses WHERE prtr_Inserter = NEW.u_num);
END;

CREATE TRIGGER trg_ProformaTotals_user_del AFTER DELETE ON _users
BEGIN
  UPDATE sh_ProformaTotals SET u_name = (SELECT c.u_name FROM sh_vwPrTotalsCalc c WHERE c.pr_key = sh_ProformaTotals.pr_key)
  WHERE pr_key IN (SELECT prtr_ProformaKey FROM _ProformaTranses WHERE prtr_Inserter = OLD.u_num);
END;
