-- Triggers of the accounting and shop tables, on PostgreSQL: the same effects as the embedded
-- backend's (gateway/objects/schema/40_triggers.sql). Row triggers that run after the statement's
-- rows are written, so rows inserted by the same statement (a parent centre) are seen.

-- Codes formed by the database: the parent's code followed by the child's number, zero-padded to
-- the width the parent prescribes (at least one digit). The customer entry reads them back.
CREATE FUNCTION trg_Dets_code() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE _Dets SET det_code =
       coalesce((SELECT p.det_code FROM _Dets p WHERE p.det_Key = NEW.det_ParentKey), '')
    || gw_zeropad(NEW.det_Num, greatest(1, coalesce((SELECT p.det_ChildrenDigitCount FROM _Dets p
                                                      WHERE p.det_Key = NEW.det_ParentKey), 0)))
  WHERE det_Key = NEW.det_Key;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_Dets_code AFTER INSERT ON _Dets
FOR EACH ROW WHEN (NEW.det_code IS NULL OR NEW.det_code = '') EXECUTE FUNCTION trg_Dets_code();

CREATE FUNCTION trg_InvCenters_code() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE _InvCenters SET ic_code =
       coalesce((SELECT p.ic_code FROM _InvCenters p WHERE p.ic_Key = NEW.ic_ParentKey), '')
    || gw_zeropad(NEW.ic_Num, greatest(1, coalesce((SELECT p.ic_ChildrenDigitCount FROM _InvCenters p
                                                     WHERE p.ic_Key = NEW.ic_ParentKey), 0)))
  WHERE ic_Key = NEW.ic_Key;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_InvCenters_code AFTER INSERT ON _InvCenters
FOR EACH ROW WHEN (NEW.ic_code IS NULL OR NEW.ic_code = '') EXECUTE FUNCTION trg_InvCenters_code();

-- The booked refunds and cancellations of a proforma, copied into its header.
CREATE FUNCTION gw_mirror_booked(p_prkeys integer[]) RETURNS void LANGUAGE sql AS $$
  UPDATE _Proformas SET (pr_ImpID, pr_OCNationalId) =
      (SELECT b.refunded, b.cancelled FROM sh_vwPrBooked b WHERE b.pr_Key = _Proformas.pr_key)
  WHERE pr_key = ANY (p_prkeys)
$$;

-- Deleting a voucher takes its lines and its sales/inventory parts with it. Cheque documents stay:
-- the client reads tr_CFCDocKey before the delete and removes the document itself.
-- A voucher paired with this one (transfer and receipt) is left unpaired.
CREATE FUNCTION trg_Arts_delete() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM _Transes      WHERE tr_ArtKey   = OLD.art_key;
  DELETE FROM _SalesTranses WHERE str_ArtKey  = OLD.art_key;
  DELETE FROM _SalesArts    WHERE sart_ArtKey = OLD.art_key;
  DELETE FROM sh_Sales      WHERE sale_artkey = OLD.art_key;
  DELETE FROM _InvTranses   WHERE itr_ArtKey  = OLD.art_key;
  DELETE FROM _InvArts      WHERE iart_ArtKey = OLD.art_key;
  UPDATE _Arts SET art_RefNum = NULL WHERE art_RefNum = OLD.art_key;
  -- refunds and cancellations booked on this voucher no longer count
  PERFORM gw_mirror_booked(ARRAY(SELECT prkey FROM sh_CustomerPay WHERE payartkey = OLD.art_key AND payflags <> 0));
  RETURN NULL;
END $$;
CREATE TRIGGER trg_Arts_delete AFTER DELETE ON _Arts FOR EACH ROW EXECUTE FUNCTION trg_Arts_delete();

CREATE FUNCTION trg_InvPreArts_delete() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM _InvPreTranses WHERE iptr_InvPreArtKey = OLD.ipart_key;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_InvPreArts_delete AFTER DELETE ON _InvPreArts FOR EACH ROW EXECUTE FUNCTION trg_InvPreArts_delete();

-- A proforma is deleted only while it is being edited and has no booked payment, but it may still
-- have lines, a management discount, print records and payments without a voucher.
CREATE FUNCTION trg_Proformas_delete() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM _ProformaTranses     WHERE prtr_ProformaKey = OLD.pr_key;
  DELETE FROM sh_relations         WHERE prkey = OLD.pr_key;
  DELETE FROM sh_BossDiscount      WHERE bd_prkey = OLD.pr_key;
  DELETE FROM sh_BossDiscountItems WHERE bdi_prkey = OLD.pr_key;
  DELETE FROM sh_PrintProformas    WHERE pp_prKey = OLD.pr_key;
  DELETE FROM sh_CustomerPay       WHERE prkey = OLD.pr_key AND payartkey = 0;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_Proformas_delete AFTER DELETE ON _Proformas FOR EACH ROW EXECUTE FUNCTION trg_Proformas_delete();

-- pr_ImpID (refunded) and pr_OCNationalId (cancelled goods) mirror, for the accounting side, the
-- refunds and cancellations of the proforma that are booked (voucher present).
CREATE FUNCTION trg_CustomerPay_mirror() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    PERFORM gw_mirror_booked(ARRAY[NEW.prkey]);
  ELSIF TG_OP = 'UPDATE' THEN
    PERFORM gw_mirror_booked(ARRAY[OLD.prkey, NEW.prkey]);
  ELSE
    PERFORM gw_mirror_booked(ARRAY[OLD.prkey]);
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_CustomerPay_mirror_ins AFTER INSERT ON sh_CustomerPay
FOR EACH ROW WHEN (NEW.payflags <> 0 AND NEW.payartkey > 0) EXECUTE FUNCTION trg_CustomerPay_mirror();
CREATE TRIGGER trg_CustomerPay_mirror_upd AFTER UPDATE OF prkey, payflags, payamount, payartkey ON sh_CustomerPay
FOR EACH ROW WHEN (OLD.payflags <> 0 OR NEW.payflags <> 0) EXECUTE FUNCTION trg_CustomerPay_mirror();
CREATE TRIGGER trg_CustomerPay_mirror_del AFTER DELETE ON sh_CustomerPay
FOR EACH ROW WHEN (OLD.payflags <> 0 AND OLD.payartkey > 0) EXECUTE FUNCTION trg_CustomerPay_mirror();
