-- The transfer list, its voucher lines, receipts and pairing, and the stock balance report.

-- name: transfer list of one store
select * from (
SELECT 
	iartKey,artKey,artDate,sdate,stKey,stCode,stName,stCenter,targetSTKey,
	icKey,icCode,icName,iakKey,iakCode,iakName,cnt,matSum,art_RefNum
FROM sh_Sale.dbo.sh_vwSend
where  sdate between '1404/01/01' and '1404/12/29' and  icKey = 92
union all
SELECT 
	iartKey,artKey,artDate,sdate,stKey,stCode,stName,stCenter,targetSTKey,
	icKey,icCode,icName,iakKey,iakCode,iakName,cnt,matSum,art_RefNum
FROM sh_Sale.dbo.sh_vwReceive
where  sdate between '1404/01/01' and '1404/12/29' and  stCenter = 92
) Q
order by sdate,iartKey
GO
-- name: voucher lines
SELECT * FROM sh_Sale.dbo.sh_vwInvTranses
where itr_ArtKey =:p1 
order by itr_order
GO
-- name: receipt of a transfer (unpaired or paired with it)
select artKey val from sh_Sale.dbo.sh_vwReceive
where cnt=:cnt and matSum=:sum and stCenter=:store and (art_RefNum is null or art_RefNum = :t)
GO
-- name: detection, the one unpaired receipt of a transfer
select case when count(*) = 1 then min(artKey) else 0 end val from sh_Sale.dbo.sh_vwReceive
where cnt=:cnt and matSum=:sum and stCenter=:store and art_RefNum is null
GO
-- name: pairing, one side while it is unpaired
update _VavIR_4rarur.dbo._Arts set art_refnum=:ref where art_key=:key and art_refnum is null
GO
-- name: stock balance report of one store
-- reads all of: _Mats (every sellable good of the store is listed)
select  st_key,st_code,st_name,mat_key,mat_code,mat_unit,mat_name,ut_name,
sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 1, 0, 0) as matbalance11,
sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 0, 0, 0) as matbalance10, 
sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 2, 0, 0) as matbalance12 
from _mats,_Units,_Stocks
where mat_Unit=ut_num
and mat_IsSellable = 1
and mat_IsService = 1
and mat_cdc = 0
and st_key in (10)
order by st_name,mat_code
GO
