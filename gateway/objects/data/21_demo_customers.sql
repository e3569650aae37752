-- More customers of the Vanak shop (parent detail account 3, sales centre 200), so the customer search's
-- 50-row and the customer list's 100-row limits show. A hundred customers from ten first names and ten
-- surnames with keheh and yeh (stored with the Arabic letters after 90_letters.sql), one address with an
-- apostrophe, one legal person with national id and economic code. None of them has a proforma yet.
-- Keys 2001-2100 in all three tables; detail and centre numbers continue after C1-C3 (4..103).

CREATE TEMP TABLE demo_cust AS
WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 100)
SELECT i,
       CASE (i - 1) % 10 WHEN 0 THEN 'کامران' WHEN 1 THEN 'یاسمن' WHEN 2 THEN 'مهدی' WHEN 3 THEN 'نیلوفر'
                         WHEN 4 THEN 'کیوان' WHEN 5 THEN 'سمیه' WHEN 6 THEN 'یوسف' WHEN 7 THEN 'کیمیا'
                         WHEN 8 THEN 'علیرضا' ELSE 'شکوفه' END AS first_name,
       CASE (i - 1) / 10 WHEN 0 THEN 'کاظمی' WHEN 1 THEN 'یزدانی' WHEN 2 THEN 'نیکخواه' WHEN 3 THEN 'کریمیان'
                         WHEN 4 THEN 'ملکی' WHEN 5 THEN 'یگانه' WHEN 6 THEN 'کوهی' WHEN 7 THEN 'یاوری'
                         WHEN 8 THEN 'پاکزاد' ELSE 'شکیبا' END AS surname
FROM s;

INSERT INTO _AddressBook (ab_key, ab_Name, ab_SurnameFirm, ab_NationalId, ab_NationalId2, ab_EcoCode, ab_CellPhoneNum,
                          ab_MainPhoneNum, ab_PostalCode, ab_AreaCode, ab_Address, ab_Gender, ab_IsFirm, ab_GUID)
SELECT 2000 + i, first_name, surname, printf('00%08d', 61000000 + i), NULL, NULL, printf('0935%07d', 1000 + i),
       printf('8860%04d', i), NULL, '021',
       CASE i WHEN 7 THEN 'تهران، ونک، کوچه ''ستاره''، پلاک 7'
              ELSE 'تهران، ونک، خیابان ملاصدرا، کوچه ' || (1 + i % 12) || '، پلاک ' || i END,
       CASE WHEN (i - 1) % 10 IN (1, 3, 5, 7, 9) THEN 2 ELSE 1 END, 0,
       printf('7a2b3c4d-%04d-4e5f-8a9b-%012d', i, i)
FROM demo_cust;

-- The legal person: a firm name as surname, no first name.
UPDATE _AddressBook SET ab_Name = NULL, ab_SurnameFirm = 'شرکت خواب نیکان', ab_NationalId2 = '14005678901',
                        ab_EcoCode = '411122233344', ab_IsFirm = 1, ab_Gender = 0
WHERE ab_key = 2100;

INSERT INTO _Dets (det_Key, det_ParentKey, det_Num, det_Name, det_OtherName, det_GovCode, det_DeptFree, det_Dept,
                   det_RC1, det_AddressBookKey)
SELECT ab.ab_key, 3, 3 + (ab.ab_key - 2000), trim(ifnull(ab.ab_Name || ' ', '') || ab.ab_SurnameFirm), ab.ab_Address,
       ab.ab_CellPhoneNum, p.det_DeptFree, p.det_Dept, 1, ab.ab_key
FROM _AddressBook ab JOIN _Dets p ON p.det_Key = 3
WHERE ab.ab_key BETWEEN 2001 AND 2100 ORDER BY ab.ab_key;

INSERT INTO _InvCenters (ic_Key, ic_DetKey, ic_ParentKey, ic_Num, ic_Name, ic_OName, ic_Roles)
SELECT d.det_Key, d.det_Key, 200, d.det_Num, d.det_Name, d.det_OtherName, 5
FROM _Dets d WHERE d.det_Key BETWEEN 2001 AND 2100 ORDER BY d.det_Key;

DROP TABLE demo_cust;
