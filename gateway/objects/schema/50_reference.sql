-- Fixed rows the program relies on: code tables and the catalogue of menu items and command rights.

INSERT INTO _PaymentMethods (pm_Key, pm_Code, pm_Name) VALUES
  (1, 1, 'نقدی'),
  (2, 2, 'چکی (غیر نقدی)');

INSERT INTO _SalesKinds (sk_Key, sk_Code, sk_Name) VALUES
  (1, 1, 'عادی'),
  (2, 2, 'پروموشن'),
  (4, 4, 'خواب خوش تالو');

INSERT INTO _DeliveryConds (dc_Key, dc_Code, dc_Name) VALUES
  (1, 1, 'درب مغازه'),
  (2, 2, 'درب منزل');

INSERT INTO _InvArtKinds (iak_Key, iak_Code, iak_Name, iak_Sign) VALUES
  (1,  '1',  'موجودی اول دوره', 1),
  (2,  '2',  'رسید خرید', 1),
  (3,  '3',  'حواله فروش', -1),
  (13, '13', 'حواله انتقال بین انبارها', -1),
  (14, '14', 'رسید انتقال بین انبارها', 1);

INSERT INTO _SalesCalcGroups (scg_Key, scg_Name) VALUES
  (0, 'عمومی'),
  (1, 'همکار');

-- Menu ids step by two characters; a separator's id must not extend another item's id, because
-- rights are removed by prefix. Folder 97 holds the shops a user may see (one item per shop,
-- TAGS = shop number, added with the shops); folder 98 the command rights.
INSERT INTO sh_menu (id, parent_id, title, has_parent, TAGS, menu_name, form_name) VALUES
  ('10',     '0',    'ویژه کاربر', 1, NULL, 'N1000', NULL),
  ('1001',   '10',   'اتصال به سرور', 0, NULL, 'N1001', NULL),
  ('1002',   '10',   'ورود به سامانه', 0, NULL, 'N1002', NULL),
  ('1003',   '10',   'تغییر رمز عبور', 0, NULL, 'N1003', NULL),
  ('1004',   '10',   'خروج از سامانه', 0, NULL, 'N1004', NULL),
  ('1005',   '10',   'قفل کردن ویندوز', 0, NULL, 'N1005', NULL),
  ('1006',   '10',   'بررسی نسخه جدید', 0, NULL, 'N1006', NULL),
  ('1007',   '10',   'جداکننده منوی کاربر', 0, NULL, 'N10031', NULL),
  ('20',     '0',    'عملیات روزانه', 1, NULL, 'N2000', NULL),
  ('2001',   '20',   'ثبت و ویرایش مشتریان', 0, NULL, 'N2001', NULL),
  ('2002',   '20',   'ثبت و ویرایش پیش فاکتورها', 0, NULL, 'N2002', NULL),
  ('2003',   '20',   'ثبت و ویرایش واریزی های مشتریان', 0, NULL, 'N2003', NULL),
  ('2004',   '20',   'لیست فاکتورهای فروش', 0, NULL, 'N2004', NULL),
  ('2005',   '20',   'لیست نقل و انتقال انبار', 0, NULL, 'N2005', NULL),
  ('30',     '0',    'ویژه راهبر', 1, NULL, 'N3000', NULL),
  ('3001',   '30',   'تنضیمات سامانه', 0, NULL, 'N3001', NULL),
  ('3002',   '30',   'تعریف کاربران', 0, NULL, 'N3002', NULL),
  ('3003',   '30',   'مدیریت فایل های جانبی', 0, NULL, 'N3003', NULL),
  ('3004',   '30',   'Query execute', 0, NULL, 'QueryexecuteBtn', NULL),
  ('40',     '0',    'گزارشات', 1, NULL, 'N4000', NULL),
  ('4001',   '40',   'گزارش موجودی کالاها', 0, NULL, 'N4001', NULL),
  ('4002',   '40',   'گزارش پورسانت فروشگاه ها', 0, NULL, 'N4002', NULL),
  ('4003',   '40',   'گزارش 3', 0, NULL, 'N4003', NULL),
  ('4004',   '40',   'گزارش پویا', 0, NULL, 'N4004', NULL),
  ('97',     '0',    'فروشگاه های قابل مشاهده', 1, NULL, NULL, NULL),
  ('98',     '0',    'مجوزهای دستورات', 1, NULL, NULL, NULL),
  ('9801',   '98',   'عمومی', 1, NULL, NULL, NULL),
  ('980101', '9801', 'ارسال به اکسل', 0, NULL, NULL, 'CSEXPORT2EXCEL'),
  ('980102', '9801', 'چاپ', 0, NULL, NULL, 'CSPRINT'),
  ('980103', '9801', 'محیط طراحی چاپ', 0, NULL, NULL, 'CSDESIGNER'),
  ('9802',   '98',   'پیش فاکتور', 1, NULL, NULL, NULL),
  ('980201', '9802', 'ویرایش مشخصات مشتری', 0, NULL, NULL, 'CSEDITCUSTOMERINFO'),
  ('980202', '9802', 'تسویه کامل مشتری', 0, NULL, NULL, 'CSCUSTOMERFINAL'),
  ('980203', '9802', 'لغو تسویه کامل', 0, NULL, NULL, 'CSCUSTOMERUNFINAL'),
  ('980204', '9802', 'کنسلی پیش فاکتور', 0, NULL, NULL, 'CSCUSTOMERREJECT'),
  ('980205', '9802', 'لغو کنسلی پیش فاکتور', 0, NULL, NULL, 'CSCUSTOMERUNREJECT'),
  ('980206', '9802', 'روند کردن پیش فاکتور', 0, NULL, NULL, 'CLEARINGAMOUNT'),
  ('980207', '9802', 'تخفیف مدیریتی', 0, NULL, NULL, 'BOSSDISCOUNT'),
  ('980208', '9802', 'لغو چاپ پیش فاکتور', 0, NULL, NULL, 'CSCANSELPRINT'),
  ('980209', '9802', 'چاپ با پرداخت بدون سند', 0, NULL, NULL, 'PRINTEINVOICE'),
  ('980210', '9802', 'قوانین مالیاتی', 0, NULL, NULL, 'CSDIRECTTAX'),
  ('9803',   '98',   'پرداخت ها', 1, NULL, NULL, NULL),
  ('980301', '9803', 'استرداد وجه و کنسلی کالا', 0, NULL, NULL, 'CSCUSTOMERREPAY'),
  ('980302', '9803', 'حذف سند حسابداری از مالی', 0, NULL, NULL, 'CSDELETEARTS'),
  ('980303', '9803', 'حذف سند حسابداری از فروش', 0, NULL, NULL, 'CSDELETESALESART'),
  ('980304', '9803', 'ویرایش تاریخ واریز', 0, NULL, NULL, 'DATEEDITABLE'),
  ('980305', '9803', 'انتخاب سند ثبت شده در مالی', 0, NULL, NULL, 'SELECTARTKEY'),
  ('9804',   '98',   'کالا و انبار', 1, NULL, NULL, NULL),
  ('980401', '9804', 'مشاهده انبار مرکزی', 0, NULL, NULL, 'CSACCESSCENTERALSTOCK'),
  ('980402', '9804', 'موجودی مرکزی', 0, NULL, NULL, 'CSSHOWCENTERBALANCE'),
  ('980403', '9804', 'موجودی فروشگاه', 0, NULL, NULL, 'CSSHOWSHOPINGBALANCE'),
  ('980404', '9804', 'ثبت شماره توالی یک طرفه', 0, NULL, NULL, 'CSENTERDIRECTARTKEY'),
  ('980405', '9804', 'ثبت شماره توالی دو طرفه', 0, NULL, NULL, 'CSENTERARTKEY'),
  ('980406', '9804', 'پاک کردن شماره توالی مرتبط', 0, NULL, NULL, 'CSDELETEARTKEY');
