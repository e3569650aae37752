-- Names are stored the way the client stores and searches them: Persian keheh and yeh as Arabic
-- kaf and yeh.
UPDATE sh_users        SET sh_name = replace(replace(sh_name, 'ک', 'ك'), 'ی', 'ي');
UPDATE sh_ChequeOwners SET co_name = replace(replace(co_name, 'ک', 'ك'), 'ی', 'ي'),
                           co_DetName = replace(replace(co_DetName, 'ک', 'ك'), 'ی', 'ي');
UPDATE sh_branchpos    SET bp_name = replace(replace(bp_name, 'ک', 'ك'), 'ی', 'ي');
UPDATE _Dets           SET det_Name = replace(replace(det_Name, 'ک', 'ك'), 'ی', 'ي'),
                           det_OtherName = replace(replace(det_OtherName, 'ک', 'ك'), 'ی', 'ي');
UPDATE _InvCenters     SET ic_Name = replace(replace(ic_Name, 'ک', 'ك'), 'ی', 'ي'),
                           ic_OName = replace(replace(ic_OName, 'ک', 'ك'), 'ی', 'ي');
UPDATE _AddressBook    SET ab_Name = replace(replace(ab_Name, 'ک', 'ك'), 'ی', 'ي'),
                           ab_SurnameFirm = replace(replace(ab_SurnameFirm, 'ک', 'ك'), 'ی', 'ي'),
                           ab_Address = replace(replace(ab_Address, 'ک', 'ك'), 'ی', 'ي');
UPDATE _Mats           SET mat_name = replace(replace(mat_name, 'ک', 'ك'), 'ی', 'ي'),
                           mat_OName = replace(replace(mat_OName, 'ک', 'ك'), 'ی', 'ي');
