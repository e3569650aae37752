-- Payments: head-office accounts, detail accounts a new cheque owner can be given, and cheque rows
-- without voucher. Keys 2301-2399 of _Dets are this file's.

-- Head office: a bank account under 32 (code 3205) and a free leaf under 211 (21103); a 211 group
-- (21104) with two children, which the cheque-owner search shows while hiding the group itself.
INSERT INTO _Dets (det_Key, det_ParentKey, det_Num, det_Name, det_Dept, det_DeptFree, det_ChildrenDigitCount) VALUES
  (2301, 5,    5, 'حساب ملت دفتر مرکزی', 1, 0, 0),
  (2302, 11,   3, 'صندوق ضمانت نامه ها', 0, 0, 0),
  (2303, 11,   4, 'شرکای تجاری', 0, 0, 2),
  (2304, 2303, 1, 'پخش آرام', 0, 0, 0),
  (2305, 2303, 2, 'بازرگانی نوین', 0, 0, 0);

-- The administrator's shop (1): the bank account and the card service 3290, so payments entered at head
-- office name an account and their vouchers can be made.
INSERT INTO sh_branchpos (bp_userid, bp_key, bp_code, bp_name, bp_acc, bp_acckey, bp_type)
SELECT 1, d.det_Key, d.det_code, d.det_Name, '1101', 101, CASE d.det_Key WHEN 10 THEN 1 ELSE 0 END
FROM _Dets d WHERE d.det_Key IN (2301, 10);

-- Proforma 9: a cheque made out to owner 2 and a cheque refund, both still without voucher.
INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, paybpkey, ChOwner,
                            payartkey, insert_user, insert_date) VALUES
  (9, 2, 2, 0, 6000000, seed_sdate(-1, 'm'), '00334411', 'چک در وجه مدیرعامل', 0, 2, 0, 2, seed_sdate(-1, 'm')),
  (9, 3, 2, 1, 1500000, seed_sdate(-1, 'm'), '00334412', 'استرداد با چک', 0, 1, 0, 2, seed_sdate(-1, 'm'));
