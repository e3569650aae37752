#pragma once

#include <QLineEdit>

class QAction;

// A line edit with two buttons inside it: clear at the left edge and search at the right edge (as seen on
// screen, whatever the edit's own direction). The clear button empties the text, then emits clearClicked();
// the search button (or F2, or Alt+Down) emits searchClicked(). Read-only edits keep both buttons working:
// a code chosen through a search is typically shown read-only.
class ButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget* parent = nullptr);

    QAction* clearAction() const { return m_clear; }
    QAction* searchAction() const { return m_search; }

signals:
    void clearClicked();
    void searchClicked();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeButtons();

    QAction* m_clear;
    QAction* m_search;
};
