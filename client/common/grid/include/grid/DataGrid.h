#pragma once

#include "db/FillTargets.h"
#include "grid/DatasetModel.h"

#include <QTableView>

class Dataset;
class GridHeader;
class GridIndicator;
class GridFooter;
class QLabel;
class QTimer;

// The data grid of every list window: a right-to-left table over a Dataset with SetGridLook styles, display
// formats, footers, two-level titles, pick-list and check-box columns, sort markers, marks and the loading note.
//
// By default the grid does not sort by itself: a title click cycles that column's marker (none -> up -> down ->
// up ...) and reports the field and direction through titleClicked; the window puts the ORDER BY into its
// query. With setLocalSort(true) the click also sorts the rows already read (in the model) and moves to the
// first row; titleClicked is still emitted.
class DataGrid : public QTableView, public PickListGrid {
    Q_OBJECT
public:
    enum class SortMarker { None, Up, Down };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset* dataset);
    Dataset* dataset() const;
    void setColumns(const QList<GridColumn>& columns);
    DatasetModel* gridModel() const { return m_model; }

    // SetGridLook with the footer colour (0 = the default style).
    void setGridStyle(int style);

    // PickListGrid, for FillColumnPickList.
    int columnIndexOfField(const QString& fieldName) const override;
    void setColumnPickList(int column, const QStringList& titles, const QVariantList& keys, int dropDownRows) override;

    SortMarker sortMarker(int column) const;
    void setSortMarker(int column, SortMarker marker);  // clears the other columns' markers

    // Shows or removes the note "... خواهشمند است شکيبا باشيد" over the rows. A read that is over within
    // loadingDelayMs() never shows it (no flash over a quick search); a longer one gets it painted from the
    // request's wait, at once when the delay is 0. isLoading() is true from setLoading(true) to
    // setLoading(false), shown or not.
    void setLoading(bool loading);
    bool isLoading() const;
    static int loadingDelayMs();
    void setLoadingDelay(int ms);

    // Multi-row selection with a check box in each row's indicator; switching it off clears the marks.
    void setMarksEnabled(bool enabled);
    bool marksEnabled() const { return m_marksEnabled; }

    // 1-based row numbers painted in the row indicator (beside the mark check box when marks are on).
    void setRowNumbers(bool on);
    bool rowNumbers() const { return m_rowNumbers; }

    // Title clicks sort the rows already read instead of (only) asking the window; off by default.
    void setLocalSort(bool on);
    bool localSort() const { return m_localSort; }

    bool footerVisible() const { return m_footerVisible; }
    void setFooterVisible(bool visible);
    // The footer's cell rectangle of a column, in grid coordinates (for tests and screenshots).
    QRect footerCellRect(int column) const;

    static QString loadingText();

signals:
    void titleClicked(int column, const QString& field, bool descending);

protected:
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGridLines(const QRegion& region);
    void onTitleClicked(int column);
    void followDatasetRow();
    void applyColumnLayout();
    bool hasFooter() const;
    void updateIndicatorWidth();
    void showLoadingNote();
    friend class GridFooter;

    DatasetModel* m_model;
    GridHeader* m_header;
    GridIndicator* m_indicator;
    GridFooter* m_footer;
    QLabel* m_loading;
    QTimer* m_loadingDelay;
    bool m_isLoading = false;
    int m_numberDigits = 0;  // digits the row indicator is wide enough for
    QList<SortMarker> m_markers;
    QList<int> m_widths;
    bool m_applyingLayout = false;
    bool m_marksEnabled = false;
    bool m_rowNumbers = false;
    bool m_localSort = false;
    bool m_footerVisible = true;
    bool m_syncing = false;
};
