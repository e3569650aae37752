-- Stock balances kept by triggers (the tables sh_StockBalances and sh_StockBalanceQueue come from
-- the schema files): the pairs of store and goods item a write touched are queued, and the queue's
-- trigger stores sh_vwStockBalanceCalc's answer for them and empties it. A queued row with a NULL
-- store defers that until a bulk loader stores the answer for all queued pairs at once.

CREATE VIEW sh_vwStockBalanceCalc AS
SELECT k.stock, k.mat,
       (SELECT coalesce(sum(ik.iak_Sign * t.itr_Amount), 0) FROM _InvTranses t
          JOIN _InvArts ia ON ia.iart_ArtKey = t.itr_ArtKey
          JOIN _InvArtKinds ik ON ik.iak_Key = ia.iart_KindKey
         WHERE t.itr_MatKey = k.mat AND ia.iart_StockKey = k.stock) AS total,
       (SELECT coalesce(sum(p.iptr_Amount), 0) FROM _InvPreTranses p
          JOIN _InvPreArts a ON a.ipart_key = p.iptr_InvPreArtKey
          LEFT JOIN _Proformas pr ON pr.pr_key = a.ipart_PrKey
         WHERE p.iptr_MatKey = k.mat AND p.iptr_StockKey = k.stock AND p.iptr_Reserved = 1
           AND NOT EXISTS (SELECT 1 FROM _InvTranses d WHERE d.itr_InvPreTransKey = p.iptr_Key)
           AND coalesce(pr.pr_OCNationalId2, '') <> '4') AS reserved
FROM (SELECT DISTINCT stock, mat FROM sh_StockBalanceQueue WHERE stock IS NOT NULL AND mat IS NOT NULL) k;

CREATE FUNCTION trg_StockBalanceQueue() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM sh_StockBalanceQueue WHERE stock IS NULL) THEN
    INSERT INTO sh_StockBalances (stock, mat, total, reserved)
    SELECT stock, mat, total, reserved FROM sh_vwStockBalanceCalc
    ON CONFLICT (stock, mat) DO UPDATE SET total = EXCLUDED.total, reserved = EXCLUDED.reserved;
    DELETE FROM sh_StockBalanceQueue;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_StockBalanceQueue AFTER INSERT ON sh_StockBalanceQueue
FOR EACH ROW WHEN (NEW.stock IS NOT NULL) EXECUTE FUNCTION trg_StockBalanceQueue();

-- Inventory lines: the item in the voucher's store, and the request line an issue delivers.
CREATE FUNCTION trg_StockBalances_itr() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    INSERT INTO sh_StockBalanceQueue (stock, mat)
    SELECT ia.iart_StockKey, OLD.itr_MatKey FROM _InvArts ia WHERE ia.iart_ArtKey = OLD.itr_ArtKey
    UNION SELECT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p WHERE p.iptr_Key = OLD.itr_InvPreTransKey;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO sh_StockBalanceQueue (stock, mat)
    SELECT ia.iart_StockKey, NEW.itr_MatKey FROM _InvArts ia WHERE ia.iart_ArtKey = NEW.itr_ArtKey
    UNION SELECT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p WHERE p.iptr_Key = NEW.itr_InvPreTransKey;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_StockBalances_itr_ins AFTER INSERT ON _InvTranses FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_itr();
CREATE TRIGGER trg_StockBalances_itr_del AFTER DELETE ON _InvTranses FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_itr();
CREATE TRIGGER trg_StockBalances_itr_upd
AFTER UPDATE OF itr_ArtKey, itr_MatKey, itr_Amount, itr_InvPreTransKey ON _InvTranses
FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_itr();

-- A voucher header given, moved to another store or kind, or removed, with lines already there.
CREATE FUNCTION trg_StockBalances_iart() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    INSERT INTO sh_StockBalanceQueue (stock, mat)
    SELECT DISTINCT OLD.iart_StockKey, t.itr_MatKey FROM _InvTranses t WHERE t.itr_ArtKey = OLD.iart_ArtKey;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO sh_StockBalanceQueue (stock, mat)
    SELECT DISTINCT NEW.iart_StockKey, t.itr_MatKey FROM _InvTranses t WHERE t.itr_ArtKey = NEW.iart_ArtKey;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_StockBalances_iart_ins AFTER INSERT ON _InvArts FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_iart();
CREATE TRIGGER trg_StockBalances_iart_upd AFTER UPDATE OF iart_ArtKey, iart_StockKey, iart_KindKey ON _InvArts
FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_iart();
CREATE TRIGGER trg_StockBalances_iart_del AFTER DELETE ON _InvArts FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_iart();

-- Request lines.
CREATE FUNCTION trg_StockBalances_iptr() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    INSERT INTO sh_StockBalanceQueue (stock, mat) VALUES (OLD.iptr_StockKey, OLD.iptr_MatKey);
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO sh_StockBalanceQueue (stock, mat) VALUES (NEW.iptr_StockKey, NEW.iptr_MatKey);
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER trg_StockBalances_iptr_ins AFTER INSERT ON _InvPreTranses FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_iptr();
CREATE TRIGGER trg_StockBalances_iptr_del AFTER DELETE ON _InvPreTranses FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_iptr();
CREATE TRIGGER trg_StockBalances_iptr_upd
AFTER UPDATE OF iptr_Key, iptr_InvPreArtKey, iptr_MatKey, iptr_StockKey, iptr_Reserved, iptr_Amount ON _InvPreTranses
FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_iptr();

-- Requests and their proformas: a request moved or removed, a proforma cancelled, restored or removed.
CREATE FUNCTION trg_StockBalances_ipart() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p
   WHERE p.iptr_InvPreArtKey IN (CASE WHEN TG_OP = 'INSERT' THEN NEW.ipart_key ELSE OLD.ipart_key END,
                                 CASE WHEN TG_OP = 'UPDATE' THEN NEW.ipart_key ELSE OLD.ipart_key END);
  RETURN NULL;
END $$;
CREATE TRIGGER trg_StockBalances_ipart_upd AFTER UPDATE OF ipart_key, ipart_PrKey ON _InvPreArts
FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_ipart();
CREATE TRIGGER trg_StockBalances_ipart_del AFTER DELETE ON _InvPreArts FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_ipart();
CREATE TRIGGER trg_StockBalances_ipart_ins AFTER INSERT ON _InvPreArts FOR EACH ROW EXECUTE FUNCTION trg_StockBalances_ipart();

CREATE FUNCTION trg_StockBalances_pr() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreArts a JOIN _InvPreTranses p ON p.iptr_InvPreArtKey = a.ipart_key
   WHERE a.ipart_PrKey IN (CASE WHEN TG_OP = 'INSERT' THEN NEW.pr_key ELSE OLD.pr_key END,
                           CASE WHEN TG_OP = 'UPDATE' THEN NEW.pr_key ELSE OLD.pr_key END);
  RETURN NULL;
END $$;
CREATE TRIGGER trg_StockBalances_pr_state AFTER UPDATE OF pr_key, pr_OCNationalId2 ON _Proformas
FOR EACH ROW WHEN ((OLD.pr_OCNationalId2 = '4') <> (NEW.pr_OCNationalId2 = '4') OR OLD.pr_key <> NEW.pr_key)
EXECUTE FUNCTION trg_StockBalances_pr();
CREATE TRIGGER trg_StockBalances_pr_del AFTER DELETE ON _Proformas
FOR EACH ROW WHEN (OLD.pr_OCNationalId2 = '4') EXECUTE FUNCTION trg_StockBalances_pr();
CREATE TRIGGER trg_StockBalances_pr_ins AFTER INSERT ON _Proformas
FOR EACH ROW WHEN (NEW.pr_OCNationalId2 = '4') EXECUTE FUNCTION trg_StockBalances_pr();
