#include "customers/CustomerNoteLogic.h"

#include "db/DbError.h"

void CustomerNoteLogic::open(Dataset& note, qint64 prKey) {
    note.close();
    note.setSql({QStringLiteral("select * from dbo._Proformas"), QStringLiteral("where pr_key =:p1")});
    note.setParam(QStringLiteral("p1"), prKey);
    note.setUpdateTable(QStringLiteral("_Proformas"));
    note.setKeyFields({QStringLiteral("pr_key")});
    note.open();
}

bool CustomerNoteLogic::save(Dataset& note) {
    // Only an edit of the proforma that was read: an empty dataset must never turn into a new proforma.
    if (note.state() != Dataset::State::Edit) return false;
    try {
        note.post();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
