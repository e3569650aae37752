select  TOP(100) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed from sh_sale.dbo.sh_vwProformas0
where pr_Key>0
ORDER BY net_Price DESC