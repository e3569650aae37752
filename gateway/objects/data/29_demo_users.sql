-- Users and roles for the user administration: user codes 9000-9999 are this file's.
-- Every one of them works at head office (sh_flags 0): the shop lists are built from the sh_flags 1 rows.
--   9001 a second role (suspended, as every role) with a reporter's rights, so copying from a role has a choice;
--   9002 an ordinary user who is suspended (password suspend1234);
--   9003 a user bound to one workstation (password station1234);
--   9004 a user without a name: the user search never lists it.
INSERT INTO sh_users (sh_userid, sh_name, sh_pass, sh_usertype, sh_flags, sh_dept, sh_center, sh_stock1, sh_stock2,
                      sh_detparentkey, sh_centerparentkey, shc_dept, shc_center, shc_stock1, shc_stock2,
                      shc_detparentkey, shc_centerparentkey, sh_years, sh_bdate, sh_edate, sh_starttime, sh_endtime,
                      sh_mobile, sh_SUSPENDED, SH_ACTIVEMAC, sh_macaddress, sh_ravokkey, sh_levels, centerKey) VALUES
  (9001, 'نقش گزارشگیر', seed_pass(9001, '94726'), 3, 0, 0, 0, 0, 0, 0, 0, '0', '0', '0', '0', '0', '0',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '00:00', '24:00', NULL, 1, 0, NULL, 9001, '', NULL),
  (9002, 'کاربر معلق', seed_pass(9002, 'suspend1234'), 0, 0, 1, 1, 10, 10, 2, 100, '1', '1', '10', '10', '1001', '1',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '08:00', '17:00', '09129000002', 1, 0, NULL, 9002, '', 91),
  (9003, 'کاربر ایستگاه ثابت', seed_pass(9003, 'station1234'), 1, 0, 1, 1, 10, 10, 2, 100, '1', '1', '10', '10', '1001', '1',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '00:00', '24:00', '09129000003', 0, 1,
   'BFEBFBFF000906EA', 9003, '', 91),
  (9004, NULL, seed_pass(9004, 'noname1234'), 0, 0, 1, 1, 10, 10, 2, 100, '1', '1', '10', '10', '1001', '1',
   seed_year(), seed_year() || '/01/01', seed_year() || '/12/29', '00:00', '24:00', NULL, 0, 0, NULL, 9004, '', 91);

-- The second role: reports and the invoice list, export to a spreadsheet; no proforma or payment rights.
INSERT INTO sh_usersmenu (USERSCODE, MENUID, PARENTID, CS_SHOW, CS_ADD, CS_EDIT, CS_DELETE, FLAGS, HAS_PARENT)
SELECT '9001', id, parent_id, 1, 0, 0, 0, 1, has_parent FROM sh_menu
WHERE id IN ('10', '1001', '1002', '1003', '1004', '1005', '20', '2004', '40', '4001', '4002',
             '98', '9801', '980101');

-- The workstation user reads the invoice list; the suspended user has a shop user's daily items.
INSERT INTO sh_usersmenu (USERSCODE, MENUID, PARENTID, CS_SHOW, CS_ADD, CS_EDIT, CS_DELETE, FLAGS, HAS_PARENT)
SELECT u.code, m.id, m.parent_id, 1, 0, 0, 0, 1, m.has_parent
FROM sh_menu m, (SELECT '9002' AS code UNION ALL SELECT '9003') u
WHERE m.id IN ('10', '1001', '1002', '1003', '1004', '1005', '20', '2004');
