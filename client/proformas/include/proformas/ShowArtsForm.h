#pragma once

#include "db/Dataset.h"

#include <QDialog>

class Connection;
class DataGrid;

// TShowArtsForm: the lines of one accounting voucher, for the payment windows. The caller sets csArtkey and
// shows it modally; Escape closes it. A voucher that does not exist or cannot be read shows an empty grid.
class TShowArtsForm : public QDialog {
    Q_OBJECT
public:
    explicit TShowArtsForm(Connection& connection, QWidget* parent = nullptr);

    qint64 csArtkey = 0;

    Dataset& mainQ() { return m_mainQ; }
    DataGrid* mainGrid() const { return m_grid; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Dataset m_mainQ;
    DataGrid* m_grid;
};
