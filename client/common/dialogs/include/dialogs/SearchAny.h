#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// The generic picker's query and choice, without the window: key, code and description of up to 300 rows of
// any table, filtered by a code prefix and a title fragment typed by the person.
//
// Table, field, order and filter texts come from the calling window's code and go in as they are; the typed
// code and title go in through the literal helper.
class SearchAny {
public:
    struct Row {
        QVariant keys;
        QString code;
        QVariant name;
    };

    static constexpr int RowLimit = 300;

    void SetInformation(const QString& captions, const QString& tableName, const QString& keyField,
                        const QString& codeField, const QString& desField, const QString& orderBy,
                        const QString& filter);

    QString caption = QStringLiteral("فرم جستجو");
    QString csTableName, csKeyField, csCodeField, csDesField, csOrderby, csFilter;
    qint64 csKey = -1;  // in: the row to go to and mark (negative: none); out: the chosen key
    QString csCode;
    QString csName;
    QString OrderStr;

    // The window shows: the initial order.
    void start() { OrderStr = QStringLiteral("order by ") + csOrderby; }
    // The text sent for the typed code and title; `allItems` is "همه موارد" (drops the caller's filter).
    QStringList buildSql(const QString& codeText, const QString& titleText, bool allItems) const;
    // Runs it. A failure leaves the list empty, without a message.
    void run(Connection& connection, const QString& codeText, const QString& titleText, bool allItems);
    const QList<Row>& rows() const { return m_rows; }
    // The row whose key is csKey, or -1.
    int markedRow() const;
    // A click on a column title: ORDER BY the column's field, descending when asked.
    void sortBy(const QString& field, bool descending);
    // Takes the row's values as the result; false (nothing taken) when there is no row or its key is NULL.
    bool choose(int row);

private:
    QList<Row> m_rows;
};
