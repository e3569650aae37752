// The demo database behind a real sqlgate: what a client sees over HTTP for logon, the proforma
// print and a procedure that refuses.
#include "gwtest/GatewayProcess.h"
#include "objects/Objects.h"

#include <gtest/gtest.h>

TEST(GatewayDemo, LogonPrintAndProcedureErrors) {
    gwtest::GatewayProcess gw;
    gwtest::GatewayClient client(gw.port());

    // Logon check of user 2 with the documented demo password.
    auto user = client.query("select sh_userid from sh_sale.dbo.sh_users where sh_userid = :p1 and sh_pass = :p2",
                             {{"p1", 2}, {"p2", objects::passwordDigest(2, "vanak1234")}});
    ASSERT_EQ(user["results"][0]["rows"].size(), 1u);

    // The proforma print: header and the union of goods and management-discount lines.
    auto header = client.query("select * from sh_sale.dbo.sh_vwProformas where pr_key=:p1", {{"p1", 1}});
    const auto& columns = header["results"][0]["columns"];
    auto column = [&](const std::string& name) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i]["name"] == name) return i;
        throw std::runtime_error("no column " + name);
    };
    EXPECT_EQ(header["results"][0]["rows"][0][column("net_Price")], 129000000);
    EXPECT_EQ(columns[column("flags")]["type"], "ansitext");
    auto lines = client.query(
        "select * from (\nselect 1 val,sh_sale.dbo.sh_vwInvoice.* from sh_sale.dbo.sh_vwInvoice\nwhere pr_key=:pr_key\n"
        "union all\nselect 2 val, sh_sale.dbo.sh_vwBossDiscount.* from sh_sale.dbo.sh_vwBossDiscount \n"
        "where pr_key=:pr_key2) Q\nwhere q.prtr_price <> 0\nand prtr_TransKind >= 0\norder by val,orders",
        {{"pr_key", 1}, {"pr_key2", 1}});
    EXPECT_EQ(lines["results"][0]["rows"].size(), 3u);  // two goods lines and the management discount

    // A refused procedure reaches the client as an error with its message; nothing of the request stays.
    auto refused = client.execute(
        "update _Proformas set pr_Desc = 'x' where pr_key = 2;\n"
        "EXEC sh_sale.dbo.sh_GenerateInvArts 2;");
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.json()["error"]["message"].get<std::string>().find("درخواست انبار"), std::string::npos);
    EXPECT_EQ(client.query("select pr_Desc from _Proformas where pr_key = 2")["results"][0]["rows"][0][0],
              "پرداخت با چک");
}
