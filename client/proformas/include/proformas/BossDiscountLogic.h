#pragma once

#include "appsvc/Session.h"

#include <QString>

class Connection;
class Dataset;

// The management discount of one proforma (sh_BossDiscount), and the entry the server makes of it.
class BossDiscountLogic {
public:
    BossDiscountLogic(Connection& connection, const Session& session) : m_conn(connection), m_session(session) {}

    static QString caption() { return QStringLiteral("ثبت و ویرایش تخفیف مدیریتی"); }
    static QString negativeMessage() { return QStringLiteral("مبلغ تخفیف مدیریتی نمی تواند منفی باشد."); }
    static QString saveFailedMessage() { return QStringLiteral("ایراد در ذخیره اطلاعات"); }

    // On show: makes the proforma's row with today's date and the shop discount it has now (when the row
    // exists already the insert fails, which is ignored: the row is reused as it is), then opens `mainQ` over
    // it, writing back to sh_BossDiscount by bd_prkey. Throws DbError when the row cannot be read.
    void open(Dataset& mainQ, qint64 proformaKey, double shopDiscount) const;

    enum class SaveResult { Saved, Negative, Failed };
    // Stores the amount (rials) and has the server replace the proforma's management-discount entry, in one
    // request: either both happen or nothing is written. 0 removes the entry.
    SaveResult save(qint64 proformaKey, qint64 amount) const;

private:
    Connection& m_conn;
    const Session& m_session;
};
