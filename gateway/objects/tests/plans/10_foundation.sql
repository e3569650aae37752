-- Logon, the data module, rights, print templates and look-ups: the statements every window's
-- session relies on. Values as the client fills them in; :params as it binds them.

-- name: logon, the user's row by code and password digest
select * from sh_sale.dbo.sh_users
where sh_userid = :uid
and sh_pass = :pwd
GO
-- name: logon, the administrator's or the user's row
select * from sh_sale.dbo.sh_users
where sh_userid=:p1
GO
-- name: logon, user code by name
select sh_userid val from sh_sale.dbo.sh_users
where replace(sh_name,' ','')=:name
GO
-- name: logon, the machine bound to the user
update sh_sale.dbo.sh_users set sh_macaddress=:mac where sh_userid=:uid;
GO
-- name: forgotten password, the user's mobile
select sh_userid, sh_mobile from sh_sale.dbo.sh_users
where sh_userid=:uid
GO
-- name: password change, the stored password
update sh_sale.dbo.sh_users set sh_pass=:pwd where sh_userid=:uid;
GO
-- name: server date
select getdate() AS dat
GO
-- name: constants
select * from sh_sale.dbo.sh_constant
GO
-- name: managers' mobiles
select * from sh_sale.dbo.sh_ManagerMobile
where mm_flags=0
GO
-- name: new identifier
select NEWID() AS VAL
GO
-- name: last key of a table
SELECT IDENT_CURRENT('_Proformas') as LastKey
GO
-- name: a proforma's request key
select prinvkey val from sh_sale.dbo.sh_relations
where prKey=1234
GO
-- name: reserve a request's lines except goods made to order
update _InvPreTranses set iptr_Reserved = 1
where iptr_InvPreArtKey=1234
and iptr_MatKey not in (select sh_matkey from sh_sale.dbo.sh_mats where sh_matkey is not null)
GO
-- name: may a proforma go back to editing
select count(*) val from _InvPreArts,sh_sale.dbo.sh_relations
where ipart_key=prinvkey and prkey=1234
GO
-- name: rights of the user
select * from sh_sale.dbo.sh_vwmenuitems
where userscode=:p1
order by menu_name
GO
-- name: shops folder of the user's rights
select TAGS from sh_sale.dbo.sh_usersmenu,sh_sale.dbo.sh_menu
where id=menuid
and userscode=2
and parentid=1004
GO
-- name: print template by name
select  upper(filename) filename, fileprn from sh_sale.dbo.sh_fastreport
where upper(filename)=:fn
GO
-- name: template list of the file management
select filename from sh_sale.dbo.sh_fastreport
order by filename
GO
-- name: template content
select fileprn from sh_sale.dbo.sh_fastreport
where filename=:name
GO
-- name: customer look-up (search dialog), by code and name
-- reads all of: _InvCenters, _Dets (LIKE with a leading wildcard reads every customer)
select top(300) ic_key as keys, ic_Code as code, ic_Name as name from sh_sale.dbo.sh_vwcustomer
where 1=1
and ic_Code like '3000%'
and ic_Name like N'%مشتری%'
order by ic_Code
GO
