-- The proforma list kept by triggers: one row per proforma holding what sh_vwProformaListCalc
-- (30_views.sql) answers for it, so that the list reads one row per proforma and a sort over any
-- column it shows walks an index. Every trigger below stores the view's answer for the proformas a
-- write touched, so a stored row always equals a fresh computation; the view is the one definition.
-- Column types are those of the columns the view shows (amounts it computes are bigint).

CREATE TABLE sh_ProformaList (
  pr_Key               INTEGER PRIMARY KEY,
  flags                char(1) NOT NULL DEFAULT '0',
  dpt_Name             nvarchar(100),
  dpt_num              int NOT NULL DEFAULT 0,
  pr_Series            int NOT NULL DEFAULT 0,
  pr_Num               int,
  sdate                char(10),
  ic_Name              nvarchar(255),
  ic_code              nvarchar(25),
  pr_CustKey           int NOT NULL DEFAULT 0,
  pm_Name              nvarchar(50),
  pm_code              int NOT NULL DEFAULT 0,
  prtr_Price           bigint NOT NULL DEFAULT 0,
  prtr_DirectDiscount  bigint NOT NULL DEFAULT 0,
  bossdiscount         bigint NOT NULL DEFAULT 0,
  prtr_DirectTax       bigint NOT NULL DEFAULT 0,
  pr_OCNationalId      money NOT NULL DEFAULT 0,
  net_Price            bigint,
  pr_ImpID             money NOT NULL DEFAULT 0,
  cust_pay             bigint NOT NULL DEFAULT 0,
  sh_note              "nvarchar(max)",
  pr_Desc              nvarchar(255),
  u_name,                                         -- like sh_ProformaTotals.u_name: no declared type
  -- What the list window adds to every row (Engine::declareKeptColumn in registerProcedures): print
  -- records, payments minus refunds booked or not, proforma lines of every kind.
  print_count          int NOT NULL DEFAULT 0,
  pay_total            money NOT NULL DEFAULT 0,
  line_count           int NOT NULL DEFAULT 0
);

-- The list's default order and filters, the customers' proformas, and every column a title sorts by.
CREATE INDEX ix_ProformaList_num ON sh_ProformaList(pr_Series, pr_Num);
CREATE INDEX ix_ProformaList_prnum ON sh_ProformaList(pr_Num);
-- A sort by the series alone: ties in key order, which the number in the index above would break.
CREATE INDEX ix_ProformaList_series ON sh_ProformaList(pr_Series);
CREATE INDEX ix_ProformaList_cust ON sh_ProformaList(pr_CustKey);
CREATE INDEX ix_ProformaList_code ON sh_ProformaList(ic_code);
CREATE INDEX ix_ProformaList_flags ON sh_ProformaList(flags);
CREATE INDEX ix_ProformaList_dpt ON sh_ProformaList(dpt_Name);
CREATE INDEX ix_ProformaList_name ON sh_ProformaList(ic_Name);
CREATE INDEX ix_ProformaList_pm ON sh_ProformaList(pm_Name);
CREATE INDEX ix_ProformaList_gross ON sh_ProformaList(prtr_Price);
CREATE INDEX ix_ProformaList_disc ON sh_ProformaList(prtr_DirectDiscount);
CREATE INDEX ix_ProformaList_boss ON sh_ProformaList(bossdiscount);
CREATE INDEX ix_ProformaList_tax ON sh_ProformaList(prtr_DirectTax);
CREATE INDEX ix_ProformaList_cancelled ON sh_ProformaList(pr_OCNationalId);
CREATE INDEX ix_ProformaList_net ON sh_ProformaList(net_Price);
CREATE INDEX ix_ProformaList_refunded ON sh_ProformaList(pr_ImpID);
CREATE INDEX ix_ProformaList_custpay ON sh_ProformaList(cust_pay);
CREATE INDEX ix_ProformaList_note ON sh_ProformaList(sh_note);
CREATE INDEX ix_ProformaList_desc ON sh_ProformaList(pr_Desc);
CREATE INDEX ix_ProformaList_user ON sh_ProformaList(u_name);
CREATE INDEX ix_ProformaList_prints ON sh_ProformaList(print_count);
-- The payments with the key, state and shop: the smallest totals are mostly those of cancelled
-- proformas, which the list hides (as for the remainder below).
CREATE INDEX ix_ProformaList_paytotal ON sh_ProformaList(pay_total, pr_Key, flags, dpt_num);
CREATE INDEX ix_ProformaList_lines ON sh_ProformaList(line_count);
-- The Solar date under an expression no filter names (registerProcedures declares it as the date's
-- sort expression): the list always filters on a date range, which the planner, knowing nothing of
-- its width, would take for a narrow one and read through an index on sdate itself, sorting every
-- proforma of the range whatever the order. The state and shop let the walk pass hidden rows.
CREATE INDEX ix_ProformaList_sdate ON sh_ProformaList(sdate || '', pr_Key, sdate, flags, dpt_num);
-- The remainder as the list window computes it from two of the columns. The largest remainders are
-- mostly those of cancelled proformas, which the list hides: the state and shop in the index let the
-- walk pass them without reading their rows (the key keeps ties in key order).
CREATE INDEX ix_ProformaList_rem ON sh_ProformaList(ifnull(net_Price, 0) - ifnull(cust_pay, 0), pr_Key, flags, dpt_num);

-- Every write that moves a total (lines, management discounts, payments, vouchers, accounting users)
-- stores the proforma's totals row first: the list row follows it, and comes and goes with it.
CREATE TRIGGER trg_ProformaList_totals_ins AFTER INSERT ON sh_ProformaTotals
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key = NEW.pr_key;
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc WHERE pr_Key = NEW.pr_key;
END;

CREATE TRIGGER trg_ProformaList_totals_upd AFTER UPDATE ON sh_ProformaTotals
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key IN (OLD.pr_key, NEW.pr_key);
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc WHERE pr_Key = NEW.pr_key;
END;

CREATE TRIGGER trg_ProformaList_totals_del AFTER DELETE ON sh_ProformaTotals
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key = OLD.pr_key;
END;

-- The header's own columns.
CREATE TRIGGER trg_ProformaList_pr AFTER UPDATE OF pr_OCNationalId2, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey,
                                                 pr_PaymentMethodKey, pr_OCNationalId, pr_ImpID, pr_DeliveryAddr, pr_Desc
ON _Proformas
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key = NEW.pr_key;
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc WHERE pr_Key = NEW.pr_key;
END;

-- Print records.
CREATE TRIGGER trg_ProformaList_print_ins AFTER INSERT ON sh_PrintProformas
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key = NEW.pp_prKey;
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc WHERE pr_Key = NEW.pp_prKey;
END;

CREATE TRIGGER trg_ProformaList_print_upd AFTER UPDATE OF pp_prKey ON sh_PrintProformas
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key IN (OLD.pp_prKey, NEW.pp_prKey);
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc WHERE pr_Key IN (OLD.pp_prKey, NEW.pp_prKey);
END;

CREATE TRIGGER trg_ProformaList_print_del AFTER DELETE ON sh_PrintProformas
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key = OLD.pp_prKey;
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc WHERE pr_Key = OLD.pp_prKey;
END;

-- The names the list shows: a renamed, renumbered, added or removed shop, customer or payment method
-- sets the name in the rows of its proformas, as the calculation's join finds it (NULL when none);
-- only that column and its index change, so renaming a shop of 50,000 proformas takes a second or
-- two, not a rewrite of every row.
CREATE TRIGGER trg_ProformaList_dept_ins AFTER INSERT ON _depts
BEGIN
  UPDATE sh_ProformaList SET dpt_Name = NEW.dpt_Name WHERE dpt_num = NEW.dpt_Num;
END;

CREATE TRIGGER trg_ProformaList_dept_upd AFTER UPDATE OF dpt_Num, dpt_Name ON _depts
BEGIN
  UPDATE sh_ProformaList SET dpt_Name = (SELECT d.dpt_Name FROM _depts d WHERE d.dpt_Num = sh_ProformaList.dpt_num)
  WHERE dpt_num IN (OLD.dpt_Num, NEW.dpt_Num);
END;

CREATE TRIGGER trg_ProformaList_dept_del AFTER DELETE ON _depts
BEGIN
  UPDATE sh_ProformaList SET dpt_Name = NULL WHERE dpt_num = OLD.dpt_Num;
END;

CREATE TRIGGER trg_ProformaList_cust_ins AFTER INSERT ON _InvCenters
BEGIN
  UPDATE sh_ProformaList SET (ic_Name, ic_code) = (NEW.ic_Name, NEW.ic_code) WHERE pr_CustKey = NEW.ic_Key;
END;

CREATE TRIGGER trg_ProformaList_cust_upd AFTER UPDATE OF ic_Key, ic_Name, ic_code ON _InvCenters
BEGIN
  UPDATE sh_ProformaList SET (ic_Name, ic_code) =
      (SELECT c.ic_Name, c.ic_code FROM _InvCenters c WHERE c.ic_Key = sh_ProformaList.pr_CustKey)
  WHERE pr_CustKey IN (OLD.ic_Key, NEW.ic_Key);
END;

CREATE TRIGGER trg_ProformaList_cust_del AFTER DELETE ON _InvCenters
BEGIN
  UPDATE sh_ProformaList SET (ic_Name, ic_code) = (NULL, NULL) WHERE pr_CustKey = OLD.ic_Key;
END;

CREATE TRIGGER trg_ProformaList_pm_ins AFTER INSERT ON _PaymentMethods
BEGIN
  UPDATE sh_ProformaList SET pm_Name = NEW.pm_Name WHERE pm_code = NEW.pm_Key;
END;

CREATE TRIGGER trg_ProformaList_pm_upd AFTER UPDATE OF pm_Key, pm_Name ON _PaymentMethods
BEGIN
  UPDATE sh_ProformaList SET pm_Name = (SELECT m.pm_Name FROM _PaymentMethods m WHERE m.pm_Key = sh_ProformaList.pm_code)
  WHERE pm_code IN (OLD.pm_Key, NEW.pm_Key);
END;

CREATE TRIGGER trg_ProformaList_pm_del AFTER DELETE ON _PaymentMethods
BEGIN
  UPDATE sh_ProformaList SET pm_Name = NULL WHERE pm_code = OLD.pm_Key;
END;

-- A changed calendar day rewrites the rows of the proformas of that day.
CREATE TRIGGER trg_ProformaList_day_ins AFTER INSERT ON sh_Calendar
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key IN (SELECT pr_key FROM _Proformas WHERE substr(pr_Date, 1, 10) = NEW.gdate);
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc
  WHERE pr_Key IN (SELECT pr_key FROM _Proformas WHERE substr(pr_Date, 1, 10) = NEW.gdate);
END;

CREATE TRIGGER trg_ProformaList_day_upd AFTER UPDATE OF gdate, sdate ON sh_Calendar
BEGIN
  DELETE FROM sh_ProformaList
  WHERE pr_Key IN (SELECT pr_key FROM _Proformas WHERE substr(pr_Date, 1, 10) IN (OLD.gdate, NEW.gdate));
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc
  WHERE pr_Key IN (SELECT pr_key FROM _Proformas WHERE substr(pr_Date, 1, 10) IN (OLD.gdate, NEW.gdate));
END;

CREATE TRIGGER trg_ProformaList_day_del AFTER DELETE ON sh_Calendar
BEGIN
  DELETE FROM sh_ProformaList WHERE pr_Key IN (SELECT pr_key FROM _Proformas WHERE substr(pr_Date, 1, 10) = OLD.gdate);
  INSERT INTO sh_ProformaList SELECT * FROM sh_vwProformaListCalc
  WHERE pr_Key IN (SELECT pr_key FROM _Proformas WHERE substr(pr_Date, 1, 10) = OLD.gdate);
END;
