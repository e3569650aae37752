#pragma once

#include "db/Dataset.h"

#include <QDialog>

class Connection;
class DataGrid;

// "ریز اقلام سند انبار": the lines of one inventory voucher, read when shown and let go when closed. Fixed
// size, centred on the screen; Esc closes it.
class TInventoryItemsForm : public QDialog {
    Q_OBJECT
public:
    explicit TInventoryItemsForm(Connection& connection, QWidget* parent = nullptr);
    ~TInventoryItemsForm() override;

    static QString caption() { return QStringLiteral("ریز اقلام سند انبار"); }
    static QStringList sql();

    qint64 csArtKey = 0;

    Dataset& mainQ() { return m_mainQ; }
    DataGrid* mainGrid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    Dataset m_mainQ;
    DataGrid* m_grid;
};
