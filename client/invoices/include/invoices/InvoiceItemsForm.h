#pragma once

#include "db/Dataset.h"

#include <QDialog>

class DataGrid;
class GridEditing;

// The lines of one invoice, and the two goods fields the taxpayer system reads: each change is written to the
// goods table at once, by goods key. No widgets here.
class InvoiceItemsLogic {
public:
    static constexpr int kPartNumLength = 30;
    static constexpr int kONameLength = 255;
    static QString saveErrorText() { return QStringLiteral("ایراد در ذخیره اطلاعات، با راهبر سامانه تماس بگیرید."); }

    // Sets the lines query (first 100 lines by row number) and the write-back to _mats, and opens it. Throws
    // DbError.
    static void open(Dataset& lines, qint64 artKey);
    // Writes the edited row: the two texts trimmed, then posted. On failure the row stays in edit with what was
    // typed and the error is thrown (DbError). True when other lines show the same good, which then need
    // reading again to show the new value.
    static bool save(Dataset& lines);
};

// TInvoiceItemsForm "ریز اقلام فاکتور فروش": the lines of the invoice csArtKey, modal, fixed size.
class TInvoiceItemsForm : public QDialog {
    Q_OBJECT
public:
    explicit TInvoiceItemsForm(Connection& connection, QWidget* parent = nullptr);

    qint64 csArtKey = 0;

    Dataset& mainQ() { return m_mainQ; }
    DataGrid* mainGrid() const { return m_grid; }
    GridEditing* editing() const { return m_editing; }
    // Writes a pending change now (what a change of a cell does by itself); false when it failed.
    bool saveNow();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    Dataset m_mainQ;
    DataGrid* m_grid;
    GridEditing* m_editing;
    bool m_saving = false;
};
