select case when pr_Num = 2 then (select top 1 sh_name from sh_users where sh_userid=pr_key) else 'x' end n from _Proformas
update sh_users set sh_name = 'y' where sh_userid = 1
select [sh_name] = sh_name + N'z' from sh_users