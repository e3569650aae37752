-- Stock balances kept by triggers: per store and goods item the total (inventory lines, receipts
-- plus and issues minus) and the reserved quantity (reserved request lines not yet delivered by an
-- issue line, of proformas not cancelled), as sh_vwStockBalanceCalc computes them. Every write that
-- moves one stores that view's answer for the items and stores it touched (an item a store no
-- longer has lines for keeps a row of zeros, the same as no row), so the balance functions read a
-- row instead of summing lines. Balances with cut-off keys are still summed by the functions. The
-- signs of the voucher kinds (_InvArtKinds) are taken as fixed.

CREATE TABLE sh_StockBalances (
  stock     int NOT NULL,
  mat       int NOT NULL,
  total     float NOT NULL DEFAULT 0,
  reserved  float NOT NULL DEFAULT 0,
  PRIMARY KEY (stock, mat)
) WITHOUT ROWID;

-- The pairs a write touched pass through sh_StockBalanceQueue, and sh_vwStockBalanceCalc computes
-- the two sums of the pairs queued there, so that every trigger stores the same figures. A row with
-- a NULL store defers the refresh (bulk loads of scale data): the pairs wait in the queue until the
-- loader stores the view's answer for all of them and empties it.
CREATE TABLE sh_StockBalanceQueue (stock int, mat int);
CREATE INDEX ix_StockBalanceQueue_stock ON sh_StockBalanceQueue(stock);

CREATE VIEW sh_vwStockBalanceCalc AS
SELECT k.stock, k.mat,
       (SELECT ifnull(sum(ik.iak_Sign * t.itr_Amount), 0) FROM _InvTranses t
          JOIN _InvArts ia ON ia.iart_ArtKey = t.itr_ArtKey
          JOIN _InvArtKinds ik ON ik.iak_Key = ia.iart_KindKey
         WHERE t.itr_MatKey = k.mat AND ia.iart_StockKey = k.stock) AS total,
       (SELECT ifnull(sum(p.iptr_Amount), 0) FROM _InvPreTranses p
          JOIN _InvPreArts a ON a.ipart_key = p.iptr_InvPreArtKey
          LEFT JOIN _Proformas pr ON pr.pr_key = a.ipart_PrKey
         WHERE p.iptr_MatKey = k.mat AND p.iptr_StockKey = k.stock AND p.iptr_Reserved = 1
           AND NOT EXISTS (SELECT 1 FROM _InvTranses d WHERE d.itr_InvPreTransKey = p.iptr_Key)
           AND ifnull(pr.pr_OCNationalId2, '') <> '4') AS reserved
FROM (SELECT DISTINCT stock, mat FROM sh_StockBalanceQueue WHERE stock IS NOT NULL AND mat IS NOT NULL) k;

CREATE TRIGGER trg_StockBalanceQueue AFTER INSERT ON sh_StockBalanceQueue
WHEN NEW.stock IS NOT NULL AND NOT EXISTS (SELECT 1 FROM sh_StockBalanceQueue WHERE stock IS NULL)
BEGIN
  INSERT OR REPLACE INTO sh_StockBalances (stock, mat, total, reserved)
  SELECT stock, mat, total, reserved FROM sh_vwStockBalanceCalc;
  DELETE FROM sh_StockBalanceQueue;
END;

-- Inventory lines: the item in the voucher's store, and the request line an issue delivers.
CREATE TRIGGER trg_StockBalances_itr_ins AFTER INSERT ON _InvTranses
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT ia.iart_StockKey, NEW.itr_MatKey FROM _InvArts ia WHERE ia.iart_ArtKey = NEW.itr_ArtKey
  UNION SELECT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p WHERE p.iptr_Key = NEW.itr_InvPreTransKey;
END;

CREATE TRIGGER trg_StockBalances_itr_del AFTER DELETE ON _InvTranses
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT ia.iart_StockKey, OLD.itr_MatKey FROM _InvArts ia WHERE ia.iart_ArtKey = OLD.itr_ArtKey
  UNION SELECT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p WHERE p.iptr_Key = OLD.itr_InvPreTransKey;
END;

CREATE TRIGGER trg_StockBalances_itr_upd
AFTER UPDATE OF itr_ArtKey, itr_MatKey, itr_Amount, itr_InvPreTransKey ON _InvTranses
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT ia.iart_StockKey, OLD.itr_MatKey FROM _InvArts ia WHERE ia.iart_ArtKey = OLD.itr_ArtKey
  UNION SELECT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p WHERE p.iptr_Key = OLD.itr_InvPreTransKey
  UNION SELECT ia.iart_StockKey, NEW.itr_MatKey FROM _InvArts ia WHERE ia.iart_ArtKey = NEW.itr_ArtKey
  UNION SELECT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p WHERE p.iptr_Key = NEW.itr_InvPreTransKey;
END;

-- A voucher header given, moved to another store or kind, or removed, with lines already there.
CREATE TRIGGER trg_StockBalances_iart_ins AFTER INSERT ON _InvArts
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT NEW.iart_StockKey, t.itr_MatKey FROM _InvTranses t WHERE t.itr_ArtKey = NEW.iart_ArtKey;
END;

CREATE TRIGGER trg_StockBalances_iart_upd AFTER UPDATE OF iart_ArtKey, iart_StockKey, iart_KindKey ON _InvArts
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT OLD.iart_StockKey, t.itr_MatKey FROM _InvTranses t WHERE t.itr_ArtKey = OLD.iart_ArtKey
  UNION SELECT NEW.iart_StockKey, t.itr_MatKey FROM _InvTranses t WHERE t.itr_ArtKey = NEW.iart_ArtKey;
END;

CREATE TRIGGER trg_StockBalances_iart_del AFTER DELETE ON _InvArts
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT OLD.iart_StockKey, t.itr_MatKey FROM _InvTranses t WHERE t.itr_ArtKey = OLD.iart_ArtKey;
END;

-- Request lines.
CREATE TRIGGER trg_StockBalances_iptr_ins AFTER INSERT ON _InvPreTranses
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat) VALUES (NEW.iptr_StockKey, NEW.iptr_MatKey);
END;

CREATE TRIGGER trg_StockBalances_iptr_del AFTER DELETE ON _InvPreTranses
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat) VALUES (OLD.iptr_StockKey, OLD.iptr_MatKey);
END;

CREATE TRIGGER trg_StockBalances_iptr_upd
AFTER UPDATE OF iptr_Key, iptr_InvPreArtKey, iptr_MatKey, iptr_StockKey, iptr_Reserved, iptr_Amount ON _InvPreTranses
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat) VALUES (OLD.iptr_StockKey, OLD.iptr_MatKey);
  INSERT INTO sh_StockBalanceQueue (stock, mat) VALUES (NEW.iptr_StockKey, NEW.iptr_MatKey);
END;

-- Requests and their proformas: a request moved or removed, a proforma cancelled, restored or removed.
CREATE TRIGGER trg_StockBalances_ipart_upd AFTER UPDATE OF ipart_key, ipart_PrKey ON _InvPreArts
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p
   WHERE p.iptr_InvPreArtKey IN (OLD.ipart_key, NEW.ipart_key);
END;

CREATE TRIGGER trg_StockBalances_ipart_del AFTER DELETE ON _InvPreArts
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p WHERE p.iptr_InvPreArtKey = OLD.ipart_key;
END;

CREATE TRIGGER trg_StockBalances_ipart_ins AFTER INSERT ON _InvPreArts
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreTranses p WHERE p.iptr_InvPreArtKey = NEW.ipart_key;
END;

CREATE TRIGGER trg_StockBalances_pr_state AFTER UPDATE OF pr_key, pr_OCNationalId2 ON _Proformas
WHEN (OLD.pr_OCNationalId2 = '4') <> (NEW.pr_OCNationalId2 = '4') OR OLD.pr_key <> NEW.pr_key
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreArts a JOIN _InvPreTranses p ON p.iptr_InvPreArtKey = a.ipart_key
   WHERE a.ipart_PrKey IN (OLD.pr_key, NEW.pr_key);
END;

CREATE TRIGGER trg_StockBalances_pr_del AFTER DELETE ON _Proformas
WHEN OLD.pr_OCNationalId2 = '4'
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreArts a JOIN _InvPreTranses p ON p.iptr_InvPreArtKey = a.ipart_key
   WHERE a.ipart_PrKey = OLD.pr_key;
END;

CREATE TRIGGER trg_StockBalances_pr_ins AFTER INSERT ON _Proformas
WHEN NEW.pr_OCNationalId2 = '4'
BEGIN
  INSERT INTO sh_StockBalanceQueue (stock, mat)
  SELECT DISTINCT p.iptr_StockKey, p.iptr_MatKey FROM _InvPreArts a JOIN _InvPreTranses p ON p.iptr_InvPreArtKey = a.ipart_key
   WHERE a.ipart_PrKey = NEW.pr_key;
END;
