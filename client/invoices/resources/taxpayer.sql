select top 1000
 cast('خواب خوش تالو' as nvarchar(150)) SELLER_NAME,
 cast('10860947513' as nvarchar(15)) SELLER_ECNO,
 cast('10860947513' as nvarchar(15)) SELLER_NATIONALID,
 trim(IsNull(ab.ab_Name,'')+' '+IsNull(ab_SurnameFirm,'')) cust_name,
 iif(ab.ab_isfirm = 0,1,2) cust_type,
 cast(iif(ab.ab_ecocode is null or ab.ab_ecocode='', iif(ab.ab_IsFirm = 0,ab.ab_NationalId, ab.ab_NationalId2), ab.ab_ecocode) as nvarchar(30)) cust_econo,
 cast(iif(ab.ab_IsFirm = 0,ab.ab_NationalId, ab.ab_NationalId2) as nvarchar(30)) CUST_NATIONALID,
 cast(ab.ab_PostalCode as nvarchar(30)) cust_postcode,
 s.sart_Num,
 s.amounts amount,
 0 Discount,
 s.amounts amount_discount,
 s.tax_amount tax_amount,
 s.amounts+s.tax_amount total_amount,
 s.sdate,
 0 uniqe_no1,
 st.mat_partnum items_code,
 st.mat_name items_descript,
 st.counts items_counts,
 1627 unit_name,
 st.str_UnitPrice fee,
 0 items_discount,
 st.str_UnitPrice*st.counts fee_discount,
 st.str_DirectTax items_tax,
 st.counts*st.str_UnitPrice+st.str_DirectTax total_fee1,
 1 sales,0 uniq_no2,1 pay_type,
 st.counts*st.str_UnitPrice+st.str_DirectTax total_fee2,
 iif(st.str_DirectTax > 0, iif( s.sdate<'1403/01/01',9,10), 0) taxfee
from sh_Sale.dbo.sh_vwSaleArts s, _VavIR_4rarur.dbo._AddressBook ab, sh_Sale.dbo.sh_vwSaleTranses st
where s.det_addressbookkey=ab.ab_Key
and s.sart_ArtKey=st.str_ArtKey
[CONDITION]
order by sart_key,sart_Num
