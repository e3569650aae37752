-- Indexes of this server only, for plans it makes differently from the embedded backend.

-- The proforma list sums each proforma's payments in a subquery per row. On the primary key alone
-- the server reads them through a bitmap heap scan, which opens the table afresh for every row;
-- with the amount in the index the sum is read from the index alone.
CREATE INDEX ix_CustomerPay_pr_amount ON sh_CustomerPay(prkey, payflags) INCLUDE (payamount);
