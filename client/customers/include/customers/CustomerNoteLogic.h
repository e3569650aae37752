#pragma once

#include "db/Dataset.h"

// The customer note of one proforma (pr_DeliveryAddr), read and written through a dataset over _Proformas.
class CustomerNoteLogic {
public:
    static QString caption() { return QStringLiteral("فرم ویرایش یادداشت مشتری"); }
    static QString saveFailedText() { return QStringLiteral("ایراد در ذخیره سازی، با راهبر سامانه تماس بگیرید."); }

    // Opens `note` on the proforma `prKey`, writing back to _Proformas by pr_key. Throws DbError.
    static void open(Dataset& note, qint64 prKey);
    // Posts the edited note (only the changed column is written). False on failure: the dataset stays in its
    // edit state with the typed text.
    static bool save(Dataset& note);
};
