declare @n int;
set @n = (select isnull(max(pr_Num),0)+1 from _Proformas with (updlock));
if (@n is null) begin set @n = 1; end;
insert into _Proformas (pr_Num) values (@n);
select SCOPE_IDENTITY() k, @n n;