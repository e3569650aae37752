-- Codes formed by the database: the parent's code followed by the child's number, zero-padded to
-- the width the parent prescribes (at least one digit). The customer entry reads them back.
CREATE TRIGGER trg_Dets_code AFTER INSERT ON _Dets
WHEN NEW.det_code IS NULL OR NEW.det_code = ''
BEGIN
  UPDATE _Dets SET det_code =
       ifnull((SELECT p.det_code FROM _Dets p WHERE p.det_Key = NEW.det_ParentKey), '')
    || printf('%0*d', max(1, ifnull((SELECT p.det_ChildrenDigitCount FROM _Dets p
                                      WHERE p.det_Key = NEW.det_ParentKey), 0)), NEW.det_Num)
  WHERE det_Key = NEW.det_Key;
END;

CREATE TRIGGER trg_InvCenters_code AFTER INSERT ON _InvCenters
WHEN NEW.ic_code IS NULL OR NEW.ic_code = ''
BEGIN
  UPDATE _InvCenters SET ic_code =
       ifnull((SELECT p.ic_code FROM _InvCenters p WHERE p.ic_Key = NEW.ic_ParentKey), '')
    || printf('%0*d', max(1, ifnull((SELECT p.ic_ChildrenDigitCount FROM _InvCenters p
                                      WHERE p.ic_Key = NEW.ic_ParentKey), 0)), NEW.ic_Num)
  WHERE ic_Key = NEW.ic_Key;
END;

-- Deleting a voucher takes its lines and its sales/inventory parts with it. Cheque documents stay:
-- the client reads tr_CFCDocKey before the delete and removes the document itself.
-- A voucher paired with this one (transfer and receipt) is left unpaired.
CREATE TRIGGER trg_Arts_delete AFTER DELETE ON _Arts
BEGIN
  DELETE FROM _Transes      WHERE tr_ArtKey   = OLD.art_key;
  DELETE FROM _SalesTranses WHERE str_ArtKey  = OLD.art_key;
  DELETE FROM _SalesArts    WHERE sart_ArtKey = OLD.art_key;
  DELETE FROM sh_Sales      WHERE sale_artkey = OLD.art_key;
  DELETE FROM _InvTranses   WHERE itr_ArtKey  = OLD.art_key;
  DELETE FROM _InvArts      WHERE iart_ArtKey = OLD.art_key;
  UPDATE _Arts SET art_RefNum = NULL WHERE art_RefNum = OLD.art_key;
  -- refunds and cancellations booked on this voucher no longer count
  UPDATE _Proformas SET (pr_ImpID, pr_OCNationalId) =
      (SELECT b.refunded, b.cancelled FROM sh_vwPrBooked b WHERE b.pr_Key = _Proformas.pr_key)
  WHERE pr_key IN (SELECT prkey FROM sh_CustomerPay WHERE payartkey = OLD.art_key AND payflags <> 0);
END;

CREATE TRIGGER trg_InvPreArts_delete AFTER DELETE ON _InvPreArts
BEGIN
  DELETE FROM _InvPreTranses WHERE iptr_InvPreArtKey = OLD.ipart_key;
END;

-- A proforma is deleted only while it is being edited and has no booked payment, but it may still
-- have lines, a management discount, print records and payments without a voucher.
CREATE TRIGGER trg_Proformas_delete AFTER DELETE ON _Proformas
BEGIN
  DELETE FROM _ProformaTranses     WHERE prtr_ProformaKey = OLD.pr_key;
  DELETE FROM sh_relations         WHERE prkey = OLD.pr_key;
  DELETE FROM sh_BossDiscount      WHERE bd_prkey = OLD.pr_key;
  DELETE FROM sh_BossDiscountItems WHERE bdi_prkey = OLD.pr_key;
  DELETE FROM sh_PrintProformas    WHERE pp_prKey = OLD.pr_key;
  DELETE FROM sh_CustomerPay       WHERE prkey = OLD.pr_key AND payartkey = 0;
END;

-- pr_ImpID (refunded) and pr_OCNationalId (cancelled goods) mirror, for the accounting side, the
-- refunds and cancellations of the proforma that are booked (voucher present).
CREATE TRIGGER trg_CustomerPay_mirror_ins AFTER INSERT ON sh_CustomerPay
WHEN NEW.payflags <> 0 AND NEW.payartkey > 0
BEGIN
  UPDATE _Proformas SET (pr_ImpID, pr_OCNationalId) =
      (SELECT b.refunded, b.cancelled FROM sh_vwPrBooked b WHERE b.pr_Key = _Proformas.pr_key)
  WHERE pr_key = NEW.prkey;
END;

CREATE TRIGGER trg_CustomerPay_mirror_upd
AFTER UPDATE OF prkey, payflags, payamount, payartkey ON sh_CustomerPay
WHEN OLD.payflags <> 0 OR NEW.payflags <> 0
BEGIN
  UPDATE _Proformas SET (pr_ImpID, pr_OCNationalId) =
      (SELECT b.refunded, b.cancelled FROM sh_vwPrBooked b WHERE b.pr_Key = _Proformas.pr_key)
  WHERE pr_key IN (OLD.prkey, NEW.prkey);
END;

CREATE TRIGGER trg_CustomerPay_mirror_del AFTER DELETE ON sh_CustomerPay
WHEN OLD.payflags <> 0 AND OLD.payartkey > 0
BEGIN
  UPDATE _Proformas SET (pr_ImpID, pr_OCNationalId) =
      (SELECT b.refunded, b.cancelled FROM sh_vwPrBooked b WHERE b.pr_Key = _Proformas.pr_key)
  WHERE pr_key = OLD.prkey;
END;
