-- The proforma commands: a Tajrish customer without a mobile number (a print then sends only the
-- managers' message) and his proforma P4001, still being edited and printed twice, so its print can
-- no longer be cancelled from the list. Keys 4001-4099.

INSERT INTO _AddressBook (ab_key, ab_Name, ab_SurnameFirm, ab_NationalId, ab_NationalId2, ab_EcoCode, ab_CellPhoneNum,
                          ab_MainPhoneNum, ab_PostalCode, ab_AreaCode, ab_Address, ab_Gender, ab_IsFirm, ab_GUID) VALUES
  (4001, 'پرویز', 'صادقی', '0067890125', NULL, NULL, NULL, '22714455', '1965834511', '021',
      'تهران، تجریش، خیابان ولیعصر، کوچه یاس، پلاک 3', 1, 0, '6f1c2d3e-4001-4a5b-8c7d-000000004001');

INSERT INTO _Dets (det_Key, det_ParentKey, det_Num, det_Name, det_OtherName, det_GovCode, det_DeptFree, det_Dept,
                   det_RC1, det_AddressBookKey)
SELECT 4001, 4, 3, 'پرویز صادقی', ab_Address, NULL, 0, 3, 1, 4001 FROM _AddressBook WHERE ab_key = 4001;

INSERT INTO _InvCenters (ic_Key, ic_DetKey, ic_ParentKey, ic_Num, ic_Name, ic_OName, ic_Roles)
SELECT 4001, 4001, 300, 3, det_Name, det_OtherName, 5 FROM _Dets WHERE det_Key = 4001;

INSERT INTO _Proformas (pr_key, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_SalesKindKey, pr_SalesCenterKey,
                        pr_DeliveryCondKey, pr_PaymentMethodKey, pr_DeliveryAddr, pr_Desc, pr_OCNationalId2) VALUES
  (4001, 3, seed_year(), 20, seed_date(-2), 4001, 1, 3, 1, 1, 'بدون شماره همراه؛ با تلفن ثابت هماهنگ شود', '', '1');

INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey, prtr_UnitPrice,
                              prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_PaymentMethodKey, prtr_Inserter,
                              prtr_OtherNum, prtr_TariffChangeRuleKey1, prtr_TariffChangeRuleKey2) VALUES
  (4001, 1024, 3, 1, 3, 900000, 900000, 0, 0, 1, 102, 10, NULL, NULL);

INSERT INTO sh_relations (prkey) VALUES (4001);

INSERT INTO sh_PrintProformas (pp_prKey, pp_date, pp_userid) VALUES (4001, seed_sdate(-2), 3), (4001, seed_sdate(-1), 3);
