#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QDialog;
class QWidget;

// The keys of every search dialog, in one place:
// - Enter outside the grid runs `search`; Enter in the grid, or a double click on a row, runs `choose`;
// - Down outside the grid moves the focus into the grid (editors that use Down themselves, such as drop-down
//   lists, keep it);
// - Up in the grid on its first row moves the focus to the title edit;
// - Escape closes the dialog with Rejected.
// It watches the dialog (keys the focused editor leaves alone reach it) and the grid.
class SearchDialogKeys : public QObject {
    Q_OBJECT
public:
    SearchDialogKeys(QDialog* dialog, QAbstractItemView* grid, QWidget* titleEdit, std::function<void()> search,
                     std::function<void()> choose);

    void setTitleEdit(QWidget* titleEdit) { m_title = titleEdit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* m_dialog;
    QAbstractItemView* m_grid;
    QPointer<QWidget> m_title;
    std::function<void()> m_search;
    std::function<void()> m_choose;
};
