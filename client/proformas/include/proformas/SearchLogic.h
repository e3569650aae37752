#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// What the goods search decides without a screen: its statement and which central-stock column shows.
class GoodsSearchLogic {
public:
    explicit GoodsSearchLogic(const Session& session) : m_session(session) {}

    static QString caption() { return QStringLiteral("فرم جستجوی کالاها"); }
    static constexpr int RowLimit = 200;

    // The search statement, line by line: sellable, enabled goods with their firm stock in the user's shop
    // stock and central stock, at most 200 by name. The typed code is a substring match and goes in as a
    // literal; the title words through BuildLikeCondition. Without the right to see shop quantities the shop
    // column says only "دارد" / "ندارد".
    QStringList buildSql(const QString& code, const QString& title) const;

    // "موجودی انبار" (the quantity) shows when the central stock is not the company's main stock or the user
    // may see central quantities; "وضعیت موجودی انبار مرکزی" (has / has not) when it is, or with the right.
    bool balance2Visible() const;
    bool stockCaptionVisible() const;

private:
    const Session& m_session;
};

// The proforma search: every proforma of every shop and state, newest first, at most 100.
class ProformaSearchLogic {
public:
    static QString caption() { return QStringLiteral("فرم جستجوی پیش فاکتورها"); }

    // The statement; empty when the typed number is not a number, so nothing is sent and the grid stays empty.
    static QStringList buildSql(const QString& number, const QString& title);
    // The captions of the state column's pick list, for the keys "0", "1", "2".
    static QStringList flagTitles();
    static QVariantList flagKeys();
};

// The voucher viewer: the lines of one accounting voucher.
class VoucherViewLogic {
public:
    static QString caption(qint64 artKey) { return QStringLiteral("اقلام سند شماره توالی ") + QString::number(artKey); }
    static QStringList sql();  // one parameter, p1 = the voucher key
    // Opens the lines of the voucher; a voucher that does not exist or cannot be read leaves it closed
    // (an empty grid) and gives false.
    static bool open(Dataset& lines, qint64 artKey);
};

// Opens `ds` with the statement; any failure leaves it closed and gives false. An empty statement opens nothing.
bool OpenQuietly(Dataset& ds, const QStringList& sql);
