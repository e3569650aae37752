#pragma once

#include "report/ReportData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <string>

// Filling one part of a template (body, header or footer) with mstch. Internal to the report library.
namespace report::detail {

// A field expression of a tag, "net_Price-cust_pay|remain": fields added or subtracted, then formats applied
// left to right. The tag is rewritten to refer to `key`, which every row (and the root) that holds all the
// fields receives, computed.
struct Expression {
    QString key;
    QStringList fields;        // lower case
    QList<int> signs;          // +1 or -1, one per field
    double constant = 0;       // the sum of the number literals ("val-1")
    bool passThrough = false;  // one field, nothing added: its value as it is, text included
    QStringList formats;       // lower case, checked
};

struct Compiled {
    std::string text;  // the Mustache text with names in lower case and expressions replaced by their keys
    QList<Expression> expressions;
    QString error;  // empty when the template can be filled
};

Compiled Compile(const QString& templateText);

// Fills a compiled part. `root` holds values visible everywhere (page, pages). On failure returns an empty
// text and sets `error`.
QString Fill(const Compiled& part, const ReportData& data, const QVariantMap& root, QString* error);

}  // namespace report::detail
