-- The dashboard menu item "گزارش پویا" for the shops and the shop role, and commission steps of a third shop
-- that has no sales (the commission report does not list it).

INSERT INTO sh_usersmenu (USERSCODE, MENUID, PARENTID, CS_SHOW, CS_ADD, CS_EDIT, CS_DELETE, FLAGS, HAS_PARENT)
SELECT u.code, m.id, m.parent_id, 1, 1, 1, 0, 1, m.has_parent
FROM sh_menu m, (SELECT '2' AS code UNION ALL SELECT '3' UNION ALL SELECT '900') u
WHERE m.id = '4004';

INSERT INTO _depts (dpt_Num, dpt_code, dpt_Name) VALUES (8001, '8001', 'فروشگاه پاسداران');
INSERT INTO sh_Commission (dptkey, sale_amount, sale_Commission) VALUES (8001, 0, 1), (8001, 800000000, 2);
