// Cost of turning the client's T-SQL into SQLite text: a cached translation (the same text again,
// the common case for list windows and look-ups) against a fresh one. Prints key=value lines.
#include "tsql/Engine.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* kStatements[] = {
    // The proforma list, the client's most used and largest statement.
    "select  TOP(100) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, "
    "isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, "
    "(select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from sh_sale.dbo.sh_vwProformas0\r\n"
    "where pr_Key>0\r\nand sdate between '1403/01/01' and '1403/12/19'\r\nand flags <> 4\r\nand dpt_num in (5,12,14)\r\n"
    " And(upper(ic_Name) like '%ALI%'  or  upper(ic_Name) like '%REZA%')\r\nand isNull(net_Price,0)-isNull(cust_pay,0) between -5000 and 5000\r\n"
    "ORDER BY net_Price DESC",
    // A GetFieldValue look-up.
    "select sh_mobile val from sh_sale.dbo.sh_users\r\nwhere sh_userid=7",
    // String and numeric '+' in one statement.
    "select pr_Key vid, cast('پيش فاکتور شماره '+cast(pr_Series as varchar(10))+'/'+Cast(pr_num as varchar(10)) as nvarchar(50)) vtitle "
    "from _Proformas where pr_CustKey=4410 and pr_key <> 7781",
};

template <class F>
double nsPerCall(F&& f, int iterations) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) f(i);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / iterations;
}

}  // namespace

int main() {
    std::size_t sink = 0;
    const int n = 200000;
    std::printf("tsql.translate.iterations=%d\n", n);
    for (std::size_t s = 0; s < std::size(kStatements); ++s) {
        const std::string sql = kStatements[s];
        tsql::Engine cached;
        sink += cached.translate(sql).size();  // warm the cache
        double hit = nsPerCall([&](int) { sink += cached.translate(sql).size(); }, n);
        // A cache of one entry and two alternating texts: every call translates afresh.
        tsql::Engine uncached(1);
        const std::string other = sql + " ";
        double miss = nsPerCall([&](int i) { sink += uncached.translate(i % 2 ? sql : other).size(); }, n / 20);
        std::printf("tsql.translate.stmt%zu.bytes=%zu\n", s + 1, sql.size());
        std::printf("tsql.translate.stmt%zu.cached_us=%.3f\n", s + 1, hit / 1000);
        std::printf("tsql.translate.stmt%zu.uncached_us=%.3f\n", s + 1, miss / 1000);
        std::printf("tsql.translate.stmt%zu.cached_to_uncached=%.4f\n", s + 1, hit / miss);
        std::printf("tsql.translate.stmt%zu.cached_goal_2us=%s\n", s + 1, hit <= 2000 ? "met" : "missed");
    }
    std::printf("tsql.translate.sink=%zu\n", sink % 10);
    return 0;
}
