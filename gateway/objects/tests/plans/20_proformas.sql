-- The proforma list: the default filters of a shop user (the year so far, both shops, cancelled
-- proformas hidden), every row limit and every sort of a column title, and the other filters.

-- name: proforma list, default order, each row limit
-- ordered by an index
-- variants: TOP(100) | TOP(200) | TOP(300) | TOP(400) | TOP(500) | TOP(1000)
select  {variant} sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from sh_sale.dbo.sh_vwProformas0
where pr_Key>0
and sdate between '1300/01/01' and '1500/12/29'
and flags <> 4
and dpt_num in (2,3)
order by pr_Series desc, pr_Num desc
GO
-- name: proforma list, every proforma (no row limit)
-- reads all of: sh_ProformaList (the user asked for every row)
select  sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from sh_sale.dbo.sh_vwProformas0
where pr_Key>0
and sdate between '1300/01/01' and '1500/12/29'
and flags <> 4
and dpt_num in (2,3)
order by pr_Series desc, pr_Num desc
GO
-- name: proforma list sorted by a column title the kept list indexes (first 100)
-- ordered by an index
-- variants: ORDER BY flags | ORDER BY flags DESC | ORDER BY dpt_Name | ORDER BY pr_Series | ORDER BY pr_Num DESC | ORDER BY ic_Name | ORDER BY pm_Name | ORDER BY prtr_Price DESC | ORDER BY prtr_DirectDiscount | ORDER BY bossdiscount | ORDER BY prtr_DirectTax | ORDER BY pr_OCNationalId | ORDER BY net_Price DESC | ORDER BY pr_ImpID | ORDER BY cust_pay | ORDER BY rem_fee DESC | ORDER BY sh_note | ORDER BY pr_Desc | ORDER BY u_name DESC
select  TOP(100) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from sh_sale.dbo.sh_vwProformas0
where pr_Key>0
and sdate between '1300/01/01' and '1500/12/29'
and flags <> 4
and dpt_num in (2,3)
{variant}
GO
-- name: proforma list sorted by the Solar date or a figure the window computes per row (first 100)
-- reads all of: sh_ProformaList (read in two steps: the first walks the index of the sort expression or kept column, the second sorts the rows shown)
-- variants: ORDER BY Printed DESC | ORDER BY sdate | ORDER BY sdate DESC | ORDER BY counts | ORDER BY sh_payamount
select  TOP(100) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from sh_sale.dbo.sh_vwProformas0
where pr_Key>0
and sdate between '1300/01/01' and '1500/12/29'
and flags <> 4
and dpt_num in (2,3)
{variant}
GO
-- name: proforma list by numbers, customer code, customer name, state and payment type
-- variants: and pr_Num in (12,13) | and ic_code = '30001' | and flags = 2 and pm_code = 2 and ic_Name like N'%شماره 1%'
select  TOP(100) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from sh_sale.dbo.sh_vwProformas0
where pr_Key>0
and sdate between '1300/01/01' and '1500/12/29'
and dpt_num in (2,3)
{variant}
order by pr_Series desc, pr_Num desc
GO
-- name: proforma list of one month
select  TOP(100) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from sh_sale.dbo.sh_vwProformas0
where pr_Key>0
and sdate between '1405/02/01' and '1405/02/31'
and flags <> 4
and dpt_num in (2,3)
order by pr_Series desc, pr_Num desc
GO
-- name: proforma list, shops of the user
SELECT sh_dept vid,sh_name vtitle FROM sh_sale.dbo.sh_users where sh_flags=1 and sh_dept in (2,3) order by sh_center
GO
