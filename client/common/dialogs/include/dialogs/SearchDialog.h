#pragma once

#include "db/Dataset.h"

#include <QDialog>

class DataGrid;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class SearchDialogKeys;

// Base of the search dialogs: a top bar for the hint edits, "جستجو" and "انتخاب", and a grid over mainQ()
// with local sorting (title clicks sort the rows read; the first row becomes current).
//
// The subclass puts its edits into topBar(), names its title edit (setTitleEdit), sets the grid's columns,
// and implements search(): it builds the statement from the typed values and calls openSearch(). choose()
// by default closes with Accepted when there is a current row; a subclass reads its results first.
//
// Keys (SearchDialogKeys): Enter outside the grid searches, Enter or a double click in the grid chooses,
// Down outside the grid enters it, Up on its first row goes to the title edit, Escape cancels.
// On every show: Persian keyboard layout, every line edit of the top bar emptied, the grid empty, focus on
// the title edit. Closing the dialog closes mainQ.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit SearchDialog(Connection& connection, QWidget* parent = nullptr);

    QHBoxLayout* topBar() const { return m_topBar; }
    QPushButton* searchButton() const { return m_searchBtn; }
    QPushButton* chooseButton() const { return m_chooseBtn; }
    Dataset& mainQ() { return m_mainQ; }
    DataGrid* mainGrid() const { return m_grid; }
    Connection& connection() const { return m_conn; }

    void setTitleEdit(QLineEdit* edit);
    QLineEdit* titleEdit() const { return m_title; }

    // Runs the search / the choice as the keys and buttons do.
    virtual void search() {}
    virtual void choose();

    void done(int result) override;

protected:
    // Opens mainQ with these lines (parameters set on mainQ beforehand stay) under the grid's loading note,
    // which is removed whether or not the open succeeded. A failed open leaves mainQ closed and the grid
    // empty; false then.
    bool openSearch(const QStringList& sql);

    void showEvent(QShowEvent* event) override;

private:
    Connection& m_conn;
    Dataset m_mainQ;
    QWidget* m_top;
    QHBoxLayout* m_topBar;
    QPushButton* m_searchBtn;
    QPushButton* m_chooseBtn;
    DataGrid* m_grid;
    QLineEdit* m_title = nullptr;
    SearchDialogKeys* m_keys;
};
