-- Proforma totals kept by triggers (the table sh_ProformaTotals comes from the schema files):
-- sh_vwPrTotalsCalc is the one definition of the figures; every trigger stores what it answers for
-- the proformas a write touched, so a stored row always equals a fresh computation.

CREATE VIEW sh_vwPrTotalsCalc AS
SELECT p.pr_key,
       CAST(round(coalesce((SELECT sum(t.prtr_Price) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS gross,
       CAST(round(coalesce((SELECT sum(t.prtr_DirectDiscount) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS disc,
       CAST(round(coalesce((SELECT sum(t.prtr_DirectTax) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS tax,
       CAST(round(coalesce((SELECT sum(b.bdi_amount) FROM sh_BossDiscountItems b
                           WHERE b.bdi_prkey = p.pr_key), 0) * 100) AS bigint) AS boss,
       CAST(trunc(coalesce((SELECT sum(CASE b.payflags WHEN 0 THEN b.payamount WHEN 1 THEN -b.payamount ELSE 0 END)
                      FROM sh_vwBookedPay b WHERE b.prkey = p.pr_key), 0)) AS bigint) AS cust_pay,
       (SELECT u.u_name FROM _ProformaTranses t JOIN _users u ON u.u_num = t.prtr_Inserter
         WHERE t.prtr_ProformaKey = p.pr_key ORDER BY t.prtr_Order, t.prtr_Key LIMIT 1) AS u_name
FROM _Proformas p;

-- Stores the computed figures of the given proformas; which of them depends on the write. A
-- proforma being deleted is left alone: its row goes with it, whichever trigger runs first.
-- Planned once per connection, as gw_list_refresh (47_list.sql).
CREATE FUNCTION gw_totals_refresh(p_prkeys integer[], p_what text) RETURNS void LANGUAGE plpgsql
SET plan_cache_mode = force_generic_plan AS $$
BEGIN
  IF p_what = 'lines' THEN
    UPDATE sh_ProformaTotals s SET (gross, disc, tax, u_name) =
        (SELECT c.gross, c.disc, c.tax, c.u_name FROM sh_vwPrTotalsCalc c WHERE c.pr_key = s.pr_key)
    WHERE s.pr_key = ANY (p_prkeys) AND EXISTS (SELECT 1 FROM _Proformas p WHERE p.pr_key = s.pr_key);
  ELSIF p_what = 'boss' THEN
    UPDATE sh_ProformaTotals s SET boss = (SELECT c.boss FROM sh_vwPrTotalsCalc c WHERE c.pr_key = s.pr_key)
    WHERE s.pr_key = ANY (p_prkeys) AND EXISTS (SELECT 1 FROM _Proformas p WHERE p.pr_key = s.pr_key);
  ELSIF p_what = 'pay' THEN
    UPDATE sh_ProformaTotals s SET cust_pay = (SELECT c.cust_pay FROM sh_vwPrTotalsCalc c WHERE c.pr_key = s.pr_key)
    WHERE s.pr_key = ANY (p_prkeys) AND EXISTS (SELECT 1 FROM _Proformas p WHERE p.pr_key = s.pr_key);
  ELSIF p_what = 'user' THEN
    UPDATE sh_ProformaTotals s SET u_name = (SELECT c.u_name FROM sh_vwPrTotalsCalc c WHERE c.pr_key = s.pr_key)
    WHERE s.pr_key = ANY (p_prkeys) AND EXISTS (SELECT 1 FROM _Proformas p WHERE p.pr_key = s.pr_key);
  END IF;
END $$;

-- The header: a row appears with the proforma and goes with it.
CREATE FUNCTION trg_ProformaTotals_pr() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    DELETE FROM sh_ProformaTotals WHERE pr_key = OLD.pr_key;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO sh_ProformaTotals (pr_key, gross, disc, tax, boss, cust_pay, u_name)
    SELECT pr_key, gross, disc, tax, boss, cust_pay, u_name FROM sh_vwPrTotalsCalc WHERE pr_key = NEW.pr_key
    ON CONFLICT (pr_key) DO UPDATE SET gross = EXCLUDED.gross, disc = EXCLUDED.disc, tax = EXCLUDED.tax,
      boss = EXCLUDED.boss, cust_pay = EXCLUDED.cust_pay, u_name = EXCLUDED.u_name;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaTotals_pr_ins AFTER INSERT ON _Proformas FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_pr();
CREATE TRIGGER trg_ProformaTotals_pr_del AFTER DELETE ON _Proformas FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_pr();
CREATE TRIGGER trg_ProformaTotals_pr_key AFTER UPDATE OF pr_key ON _Proformas FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_pr();

-- Goods lines: gross, discount, VAT and the user of the first line.
CREATE FUNCTION trg_ProformaTotals_line() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM gw_totals_refresh(CASE TG_OP WHEN 'INSERT' THEN ARRAY[NEW.prtr_ProformaKey]
                                       WHEN 'DELETE' THEN ARRAY[OLD.prtr_ProformaKey]
                                       ELSE ARRAY[OLD.prtr_ProformaKey, NEW.prtr_ProformaKey] END, 'lines');
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaTotals_line_ins AFTER INSERT ON _ProformaTranses
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_line();
CREATE TRIGGER trg_ProformaTotals_line_upd
AFTER UPDATE OF prtr_ProformaKey, prtr_Order, prtr_TransKind, prtr_Price, prtr_DirectDiscount, prtr_DirectTax,
                prtr_Inserter ON _ProformaTranses
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_line();
CREATE TRIGGER trg_ProformaTotals_line_del AFTER DELETE ON _ProformaTranses
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_line();

-- Management discounts.
CREATE FUNCTION trg_ProformaTotals_boss() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM gw_totals_refresh(CASE TG_OP WHEN 'INSERT' THEN ARRAY[NEW.bdi_prkey]
                                       WHEN 'DELETE' THEN ARRAY[OLD.bdi_prkey]
                                       ELSE ARRAY[OLD.bdi_prkey, NEW.bdi_prkey] END, 'boss');
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaTotals_boss_ins AFTER INSERT ON sh_BossDiscountItems
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_boss();
CREATE TRIGGER trg_ProformaTotals_boss_upd AFTER UPDATE OF bdi_prkey, bdi_amount ON sh_BossDiscountItems
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_boss();
CREATE TRIGGER trg_ProformaTotals_boss_del AFTER DELETE ON sh_BossDiscountItems
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_boss();

-- Payments count once their voucher exists: a payment and a voucher both move cust_pay.
CREATE FUNCTION trg_ProformaTotals_pay() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM gw_totals_refresh(CASE TG_OP WHEN 'INSERT' THEN ARRAY[NEW.prkey]
                                       WHEN 'DELETE' THEN ARRAY[OLD.prkey]
                                       ELSE ARRAY[OLD.prkey, NEW.prkey] END, 'pay');
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaTotals_pay_ins AFTER INSERT ON sh_CustomerPay
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_pay();
CREATE TRIGGER trg_ProformaTotals_pay_upd AFTER UPDATE OF prkey, payflags, payamount, payartkey ON sh_CustomerPay
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_pay();
CREATE TRIGGER trg_ProformaTotals_pay_del AFTER DELETE ON sh_CustomerPay
FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_pay();

CREATE FUNCTION trg_ProformaTotals_art() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM gw_totals_refresh(ARRAY(SELECT prkey FROM sh_CustomerPay WHERE payartkey IN (
      CASE WHEN TG_OP = 'INSERT' THEN NEW.art_key ELSE OLD.art_key END,
      CASE WHEN TG_OP = 'UPDATE' THEN NEW.art_key ELSE OLD.art_key END)), 'pay');
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaTotals_art_ins AFTER INSERT ON _Arts FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_art();
CREATE TRIGGER trg_ProformaTotals_art_key AFTER UPDATE OF art_key ON _Arts FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_art();
CREATE TRIGGER trg_ProformaTotals_art_del AFTER DELETE ON _Arts FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_art();

-- A renamed or renumbered accounting user: the proformas whose first line that user entered.
CREATE FUNCTION trg_ProformaTotals_user() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM gw_totals_refresh(ARRAY(SELECT prtr_ProformaKey FROM _ProformaTranses WHERE prtr_Inserter IN (
      CASE WHEN TG_OP = 'INSERT' THEN NEW.u_num ELSE OLD.u_num END,
      CASE WHEN TG_OP = 'UPDATE' THEN NEW.u_num ELSE OLD.u_num END)), 'user');
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaTotals_user AFTER UPDATE OF u_num, u_name ON _users FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_user();
CREATE TRIGGER trg_ProformaTotals_user_ins AFTER INSERT ON _users FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_user();
CREATE TRIGGER trg_ProformaTotals_user_del AFTER DELETE ON _users FOR EACH ROW EXECUTE FUNCTION trg_ProformaTotals_user();
