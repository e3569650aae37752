-- The proforma list kept by triggers (the table sh_ProformaList and its indexes come from the schema
-- files): every trigger stores what sh_vwProformaListCalc answers for the proformas a write touched,
-- so a stored row always equals a fresh computation. A proforma already deleted gets no row.

-- Its statements are planned once per connection (a generic plan over the key index): planning the list
-- view again for each write, as PL/pgSQL does for its first calls and then whenever a custom plan looks
-- no dearer, cost several milliseconds per written row.
CREATE FUNCTION gw_list_refresh(p_prkeys integer[]) RETURNS void LANGUAGE plpgsql
SET plan_cache_mode = force_generic_plan AS $$
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key = ANY (p_prkeys);
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc WHERE pr_Key = ANY (p_prkeys);
END $$;

-- Every write that moves a total stores the proforma's totals row first: the list row follows it.
CREATE FUNCTION trg_ProformaList_totals() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    DELETE FROM sh_ProformaList WHERE pr_Key = OLD.pr_key;
  ELSIF TG_OP = 'INSERT' THEN
    PERFORM gw_list_refresh(ARRAY[NEW.pr_key]);
  ELSE
    PERFORM gw_list_refresh(ARRAY[OLD.pr_key, NEW.pr_key]);
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaList_totals AFTER INSERT OR UPDATE OR DELETE ON sh_ProformaTotals
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_totals();

-- The header's own columns.
CREATE FUNCTION trg_ProformaList_pr() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM gw_list_refresh(ARRAY[NEW.pr_key]);
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaList_pr
AFTER UPDATE OF pr_OCNationalId2, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_PaymentMethodKey, pr_OCNationalId,
                pr_ImpID, pr_DeliveryAddr, pr_Desc ON _Proformas
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_pr();

-- Print records.
CREATE FUNCTION trg_ProformaList_print() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM gw_list_refresh(CASE TG_OP WHEN 'INSERT' THEN ARRAY[NEW.pp_prKey]
                                     WHEN 'DELETE' THEN ARRAY[OLD.pp_prKey]
                                     ELSE ARRAY[OLD.pp_prKey, NEW.pp_prKey] END);
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaList_print_ins AFTER INSERT ON sh_PrintProformas
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_print();
CREATE TRIGGER trg_ProformaList_print_upd AFTER UPDATE OF pp_prKey ON sh_PrintProformas
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_print();
CREATE TRIGGER trg_ProformaList_print_del AFTER DELETE ON sh_PrintProformas
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_print();

-- The names the list shows: a renamed, renumbered, added or removed shop, customer or payment method
-- sets the name in the rows of its proformas, as the calculation's join finds it (NULL when none).
CREATE FUNCTION trg_ProformaList_dept() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE sh_ProformaList l SET dpt_Name = (SELECT d.dpt_Name FROM _depts d WHERE d.dpt_Num = l.dpt_num)
  WHERE l.dpt_num IN (CASE WHEN TG_OP = 'INSERT' THEN NEW.dpt_Num ELSE OLD.dpt_Num END,
                      CASE WHEN TG_OP = 'UPDATE' THEN NEW.dpt_Num ELSE OLD.dpt_Num END);
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaList_dept_ins AFTER INSERT ON _depts FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_dept();
CREATE TRIGGER trg_ProformaList_dept_upd AFTER UPDATE OF dpt_Num, dpt_Name ON _depts
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_dept();
CREATE TRIGGER trg_ProformaList_dept_del AFTER DELETE ON _depts FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_dept();

CREATE FUNCTION trg_ProformaList_cust() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE sh_ProformaList l SET (ic_Name, ic_code) =
      (SELECT c.ic_Name, c.ic_code FROM _InvCenters c WHERE c.ic_Key = l.pr_CustKey)
  WHERE l.pr_CustKey IN (CASE WHEN TG_OP = 'INSERT' THEN NEW.ic_Key ELSE OLD.ic_Key END,
                         CASE WHEN TG_OP = 'UPDATE' THEN NEW.ic_Key ELSE OLD.ic_Key END);
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaList_cust_ins AFTER INSERT ON _InvCenters FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_cust();
CREATE TRIGGER trg_ProformaList_cust_upd AFTER UPDATE OF ic_Key, ic_Name, ic_code ON _InvCenters
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_cust();
CREATE TRIGGER trg_ProformaList_cust_del AFTER DELETE ON _InvCenters FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_cust();

CREATE FUNCTION trg_ProformaList_pm() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE sh_ProformaList l SET pm_Name = (SELECT m.pm_Name FROM _PaymentMethods m WHERE m.pm_Key = l.pm_code)
  WHERE l.pm_code IN (CASE WHEN TG_OP = 'INSERT' THEN NEW.pm_Key ELSE OLD.pm_Key END,
                      CASE WHEN TG_OP = 'UPDATE' THEN NEW.pm_Key ELSE OLD.pm_Key END);
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaList_pm_ins AFTER INSERT ON _PaymentMethods FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_pm();
CREATE TRIGGER trg_ProformaList_pm_upd AFTER UPDATE OF pm_Key, pm_Name ON _PaymentMethods
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_pm();
CREATE TRIGGER trg_ProformaList_pm_del AFTER DELETE ON _PaymentMethods FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_pm();

-- A changed calendar day rewrites the rows of the proformas of that day.
CREATE FUNCTION trg_ProformaList_day() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM gw_list_refresh(ARRAY(SELECT pr_key FROM _Proformas WHERE pr_Date::date IN (
      CASE WHEN TG_OP = 'INSERT' THEN NEW.mdate::date ELSE OLD.mdate::date END,
      CASE WHEN TG_OP = 'UPDATE' THEN NEW.mdate::date ELSE OLD.mdate::date END)));
  RETURN NULL;
END $$;
CREATE TRIGGER trg_ProformaList_day_ins AFTER INSERT ON sh_Calendar FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_day();
CREATE TRIGGER trg_ProformaList_day_upd AFTER UPDATE OF mdate, sdate ON sh_Calendar
FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_day();
CREATE TRIGGER trg_ProformaList_day_del AFTER DELETE ON sh_Calendar FOR EACH ROW EXECUTE FUNCTION trg_ProformaList_day();
