#pragma once

#include <QWidget>

class DataGrid;
class QLineEdit;

// The search panel of a DataGrid: a bar with an edit that, while the person types, hides the rows none of
// whose shown cells contains the text (letter case ignored, Persian keheh and yeh matching their Arabic
// forms). Ctrl+O anywhere in `host` opens it and puts the focus in the edit; Escape in the edit empties it,
// shows every row again and hides the bar. The filter follows re-reads and local sorts of the grid.
// The panel only hides rows in the view: the dataset keeps all of them.
class GridSearchPanel : public QWidget {
    Q_OBJECT
public:
    // Put the panel into a layout above the grid; it starts hidden.
    GridSearchPanel(DataGrid* grid, QWidget* host);

    QLineEdit* edit() const { return m_edit; }
    void open();
    void closePanel();
    // Shown rows of the grid (view rows).
    int visibleRowCount() const;

    // Applies the text now (typing does this by itself).
    void applyFilter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DataGrid* m_grid;
    QLineEdit* m_edit;
};
