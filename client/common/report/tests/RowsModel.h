#pragma once

#include <QAbstractTableModel>
#include <QString>

// A list of `rows` generated rows, the shape of a sales list: code (text), name (text), amount (number),
// quantity (number) and a date (text). Values are made on request, so large lists cost no memory. Field names
// are in the header's Qt::UserRole, titles in its display role.
class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const int r = index.row();
        switch (index.column()) {
        case 0:
            return QString::number(100000 + r);
        case 1:
            return QStringLiteral("کالای شماره %1").arg(r + 1);
        case 2:
            return double(1000 * (r + 1)) + 0.5;
        case 3:
            return r % 7 + 1;
        default:
            return QStringLiteral("1403/%1/%2").arg(r % 12 + 1, 2, 10, QChar('0')).arg(r % 28 + 1, 2, 10, QChar('0'));
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* const fields[] = {"mat_Code", "mat_Name", "prtr_Price", "prtr_Amount", "sdate"};
        static const char16_t* const titles[] = {u"کد کالا", u"شرح کالا", u"مبلغ", u"تعداد", u"تاریخ"};
        if (o != Qt::Horizontal || section < 0 || section >= 5) return {};
        if (role == Qt::UserRole) return QString::fromLatin1(fields[section]);
        if (role == Qt::DisplayRole) return QString::fromUtf16(titles[section]);
        return {};
    }

private:
    int rows_;
};
