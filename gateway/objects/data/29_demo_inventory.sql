-- Warehouse transfers: TR5, a second transfer of TR2's goods (2 x 1102) from the central store to
-- Vanak's store, sent after TR2 and not yet received. Its receipt is made from the transfer list:
-- while TR2's receipt RC2 waits unpaired, RC2 looks like TR5's receipt too; once TR2 and RC2 are
-- paired (automatic detection), TR5 gets its own receipt. The goods came into the central store by
-- a purchase receipt just before, so the central store's balances stay what they were without TR5.
-- Keys 7000-7999 are this file's.
INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_RefNum, art_Dept, art_Desc, art_Creator) VALUES
  (7001, 7001, seed_year(), seed_date(-3), 1, 2, NULL, 1, 'حواله انتقال به انبار فروشگاه ونک', 1),
  (7002, 7002, seed_year(), seed_date(-4), 1, 2, NULL, 1, 'رسید خرید تشک طبی آرامش 180×200', 1);
INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey, iart_InvCenterKey, iart_TargetStockKey, iart_PreArtKey) VALUES
  (7001, 7001, 13, 10, 92, 21, NULL),
  (7002, 7002, 2, 10, NULL, NULL, NULL);
INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount, itr_InvPreTransKey) VALUES
  (7001, 1024, 2, 2, NULL),
  (7002, 1024, 2, 2, NULL);
