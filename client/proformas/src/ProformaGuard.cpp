/*
 * Holds the one rule that every write to a proforma checks: the proforma must be in state "1" and
 * have no print record. The rule is kept as SQL that raises a fixed message, and callers match
 * that same message to tell this refusal from other database errors.
 */
#include "proformas/ProformaGuard.h"

#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/UnitOfWork.h"

QString ProformaChangedMessage() {
    return QStringLiteral("این پیش فاکتور در این فاصله تغییر کرده است و قابل ویرایش نیست.");
}

// The batch raises the message unless a row with this key exists in state "1" and has no print
// record, so a proforma that was deleted, moved to another state or printed is refused.
QString ProformaEditableGuardSql() {
    return QStringLiteral(
               "if not exists (select 1 from _Proformas where pr_key = :prKey and pr_OCNationalId2 = '1'"
               " and not exists (select 1 from sh_sale.dbo.sh_PrintProformas where pp_prKey = :prKey))"
               " raiserror(N'") +
           ProformaChangedMessage() + QStringLiteral("', 16, 1)");
}

void AddProformaEditableGuard(UnitOfWork& unit, qint64 proformaKey) {
    unit.add(ProformaEditableGuardSql(), {{QStringLiteral("prKey"), proformaKey}});
}

void GuardProformaWrites(Dataset& dataset, qint64 proformaKey) {
    dataset.setWriteGuard(ProformaEditableGuardSql(), {{QStringLiteral("prKey"), proformaKey}});
}

// Matches by substring because the server error text can wrap the raised message in more text.
bool IsProformaChangedError(const DbError& error) { return error.message().contains(ProformaChangedMessage()); }
