-- Scalar functions the client calls inside its statements: stock balances and shop commission.
-- All return a number, never NULL: the client compares the results with <= 0 and > 0. A NULL
-- argument counts as 0, as on the embedded backend. The arguments are double precision so that
-- every number fits (integers, numeric, a float the gateway binds); keys drop their fraction.

-- Zero-padded number as printf('%0*d') writes it: at least `width` digits, never cut.
CREATE FUNCTION gw_zeropad(n bigint, width integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN n < 0 THEN '-' || lpad((-n)::text, greatest(width - 1, length((-n)::text)), '0')
              ELSE lpad(n::text, greatest(width, length(n::text)), '0') END
$$;

-- kind 0: firm (total - reserved), 1: total, 2: reserved; anything else 0. Without cut-off keys
-- the balances are those the triggers of sh_StockBalances keep (no row: the store never had the
-- item); with cut-off keys the lines above them are summed: inventory lines (receipts plus, issues
-- minus) and reserved request lines not yet delivered, of proformas not cancelled.
CREATE FUNCTION sh_getAdvMatBalance(p_mat double precision, p_stock double precision, p_kind double precision,
                                    p_itr double precision, p_iptr double precision)
RETURNS double precision
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_mat bigint := coalesce(trunc(p_mat), 0);
  v_stock bigint := coalesce(trunc(p_stock), 0);
  v_kind bigint := coalesce(trunc(p_kind), 0);
  v_itr bigint := coalesce(trunc(p_itr), 0);
  v_iptr bigint := coalesce(trunc(p_iptr), 0);
  v_total double precision := 0;
  v_reserved double precision := 0;
BEGIN
  IF v_kind < 0 OR v_kind > 2 THEN
    RETURN 0;
  END IF;
  IF v_itr = 0 AND v_iptr = 0 THEN
    SELECT b.total, b.reserved INTO v_total, v_reserved
      FROM sh_StockBalances b WHERE b.stock = v_stock AND b.mat = v_mat;
    v_total := coalesce(v_total, 0);
    v_reserved := coalesce(v_reserved, 0);
  ELSE
    IF v_kind <> 2 THEN
      SELECT coalesce(sum(k.iak_Sign * t.itr_Amount), 0) INTO v_total
        FROM _InvTranses t
        JOIN _InvArts ia ON ia.iart_ArtKey = t.itr_ArtKey
        JOIN _InvArtKinds k ON k.iak_Key = ia.iart_KindKey
       WHERE t.itr_MatKey = v_mat AND ia.iart_StockKey = v_stock
         AND t.itr_Key > v_itr;
    END IF;
    IF v_kind <> 1 THEN
      SELECT coalesce(sum(p.iptr_Amount), 0) INTO v_reserved
        FROM _InvPreTranses p
        JOIN _InvPreArts a ON a.ipart_key = p.iptr_InvPreArtKey
        LEFT JOIN _Proformas pr ON pr.pr_key = a.ipart_PrKey
       WHERE p.iptr_MatKey = v_mat AND p.iptr_StockKey = v_stock
         AND p.iptr_Reserved = 1 AND p.iptr_Key > v_iptr
         AND NOT EXISTS (SELECT 1 FROM _InvTranses d WHERE d.itr_InvPreTransKey = p.iptr_Key)
         AND coalesce(pr.pr_OCNationalId2, '') <> '4';
    END IF;
  END IF;
  RETURN CASE v_kind WHEN 0 THEN v_total - v_reserved WHEN 1 THEN v_total ELSE v_reserved END;
END
$$;

CREATE FUNCTION sh_getMatBalance(p_mat double precision, p_stock double precision, p_kind double precision)
RETURNS double precision
LANGUAGE sql STABLE AS $$
  SELECT sh_getAdvMatBalance(p_mat, p_stock, p_kind, 0, 0)
$$;

-- The step reached: the shop's row with the largest sales amount not above the net sales.
-- kind 0: the rate as a fraction; kind 1: the commission in whole rials (halves away from zero).
CREATE FUNCTION sh_getCommission(p_kind double precision, p_dept double precision, p_net double precision)
RETURNS double precision
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_kind bigint := coalesce(trunc(p_kind), 0);
  v_dept bigint := coalesce(trunc(p_dept), 0);
  rate double precision;
BEGIN
  IF p_net IS NULL OR v_kind NOT IN (0, 1) THEN
    RETURN 0;
  END IF;
  SELECT c.sale_Commission / 100.0 INTO rate
    FROM sh_Commission c
   WHERE c.dptkey = v_dept AND c.sale_amount <= p_net
   ORDER BY c.sale_amount DESC LIMIT 1;
  rate := coalesce(rate, 0);
  IF v_kind = 0 THEN
    RETURN rate;
  END IF;
  RETURN sign(p_net * rate) * floor(abs(p_net * rate) + 0.5);
END
$$;
