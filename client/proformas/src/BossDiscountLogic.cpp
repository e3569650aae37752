/*
 * Reads and writes a proforma's management discount. open creates the proforma's sh_BossDiscount
 * row and opens mainQ over it for editing. save writes the amount and runs the generating
 * procedure as one unit of work.
 */
#include "proformas/BossDiscountLogic.h"

#include "db/Dataset.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"
#include "db/UnitOfWork.h"

void BossDiscountLogic::open(Dataset& mainQ, qint64 proformaKey, double shopDiscount) const {
    const qint64 user = m_session.user().userCode;
    // Each open inserts a new row with the given shop discount, a management discount of 0, the
    // server's date, and the user as both the inserting and the editing user.
    ExecSql(QStringLiteral("insert into sh_sale.dbo.sh_BossDiscount(bd_prkey,bd_prdiscount,bd_bossdiscount,bd_date,"
                           "bd_insertuserid,bd_edituserid) values(:k,:d,0,:today,:u,:u);"),
            m_conn,
            {{QStringLiteral("k"), proformaKey},
             {QStringLiteral("d"), shopDiscount},
             {QStringLiteral("today"), m_session.constants().serverToday},
             {QStringLiteral("u"), user}});
    // The dataset is closed before its connection, statement and parameters are replaced. It is
    // keyed on bd_prkey with its update table set, so the dialog's edits can be posted by key.
    mainQ.close();
    mainQ.setConnection(&m_conn);
    mainQ.setSql({QStringLiteral("select * from sh_sale.dbo.sh_BossDiscount"), QStringLiteral("where bd_prkey = :p1")});
    mainQ.clearParams();
    mainQ.setParam(QStringLiteral("p1"), proformaKey);
    mainQ.setUpdateTable(QStringLiteral("sh_sale.dbo.sh_BossDiscount"));
    mainQ.setKeyFields({QStringLiteral("bd_prkey")});
    mainQ.open();
}

BossDiscountLogic::SaveResult BossDiscountLogic::save(qint64 proformaKey, qint64 amount) const {
    // A negative amount is refused here, before any request is built.
    if (amount < 0) return SaveResult::Negative;
    // The update and the procedure go out in one unit of work, and a false from tryCommit is
    // answered as Failed.
    UnitOfWork unit(m_conn);
    unit.add(QStringLiteral("update sh_sale.dbo.sh_BossDiscount set bd_bossdiscount = :a where bd_prkey = :k"),
             {{QStringLiteral("a"), amount}, {QStringLiteral("k"), proformaKey}});
    // The procedure takes the amount in the accounting lines' scale, as a number (never formatted text).
    unit.add(QStringLiteral("EXEC sh_sale.dbo.sh_GenerateBossDiscount :k, :a, :u, %1")
                 .arg(int(BossDiscountKind::Management)),
             {{QStringLiteral("k"), proformaKey},
              {QStringLiteral("a"), double(amount) / AccountingLineScale},
              {QStringLiteral("u"), m_session.user().userCode}});
    return unit.tryCommit() ? SaveResult::Saved : SaveResult::Failed;
}
