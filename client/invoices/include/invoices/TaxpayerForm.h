#pragma once

#include "db/Dataset.h"
#include "report/XlsxExport.h"

#include <QDialog>

class DataGrid;
class Session;
class QMenu;

// TTaxpayerForm "لیست قالب سامانه مودیان": the rows for the national taxpayer system, one per invoice line,
// and their export to a spreadsheet. One window for the run; the invoice list fills and shows it.
class TTaxpayerForm : public QDialog {
    Q_OBJECT
public:
    TTaxpayerForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    // Opens TaxpayerQ with the query and shows the window modally. An open error is shown as the connection's
    // error and the window is not shown; false then.
    bool showRows(const QStringList& sql);
    // Opens the rows without showing the window (showRows does this first). Throws DbError.
    void openRows(const QStringList& sql);

    Dataset& taxpayerQ() { return m_taxpayerQ; }
    DataGrid* mainGrid() const { return m_grid; }
    QMenu* popupMenu() const { return m_menu; }

    // The export: the rows as they will go into the file (no footer row, the sheet's own columns), written
    // to `path`. ExportBtn asks where to save, suggesting the current row's invoice number.
    report::ExportResult exportTo(const QString& path) const;
    void exportRows();

protected:
    void done(int result) override;

private:
    const Session& m_session;
    Dataset m_taxpayerQ;
    DataGrid* m_grid;
    QMenu* m_menu;
};
