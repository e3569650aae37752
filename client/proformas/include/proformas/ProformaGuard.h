#pragma once

#include <QString>

class Dataset;
class DbError;
class UnitOfWork;

// The check every write to a proforma's lines (and later its header, line deletes, clearing discounts) sends
// first, in the same request: the proforma must still be in state "1" (no warehouse request yet) and must not
// have been printed. Another user may have issued the request or printed it since this window read it; then
// the statement raises ProformaChangedMessage() and nothing of the request is written.
//
// The statement text, with its one parameter ":prKey".
QString ProformaEditableGuardSql();
// "این پیش فاکتور در این فاصله تغییر کرده است و قابل ویرایش نیست."
QString ProformaChangedMessage();

// The guard as the first statement of a unit of work.
void AddProformaEditableGuard(UnitOfWork& unit, qint64 proformaKey);
// The guard in front of every post and delete of a dataset that writes the proforma's lines.
void GuardProformaWrites(Dataset& dataset, qint64 proformaKey);
// True when the failure is the guard's refusal.
bool IsProformaChangedError(const DbError& error);
