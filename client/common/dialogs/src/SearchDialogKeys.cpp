/*
 * Handles a search dialog's keys in one event filter installed on both the dialog and its grid.
 * Key presses on the grid become choose or a move to the title edit, while those that reach the
 * dialog unhandled become search, a move into the grid or reject. Other events pass through, and
 * the object is parented to the dialog, so it is deleted with it.
 */
#include "dialogs/SearchDialogKeys.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QKeyEvent>

SearchDialogKeys::SearchDialogKeys(QDialog* dialog, QAbstractItemView* grid, QWidget* titleEdit,
                                   std::function<void()> search, std::function<void()> choose)
    : QObject(dialog),
      m_dialog(dialog),
      m_grid(grid),
      m_title(titleEdit),
      m_search(std::move(search)),
      m_choose(std::move(choose)) {
    dialog->installEventFilter(this);
    grid->installEventFilter(this);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Only a valid index chooses.
        if (index.isValid()) m_choose();
    });
}

bool SearchDialogKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_grid) {
        if (enter) {
            m_choose();
            return true;
        }
        // row() is -1 when no cell is current, so Up then also goes to the title edit.
        if (key->key() == Qt::Key_Up && m_grid->currentIndex().row() <= 0 && m_title) {
            m_title->setFocus();
            return true;
        }
        return false;
    }
    if (watched == m_dialog) {
        // Keys the focused widget did not take.
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Any modifier except the keypad flag, such as Ctrl, leaves the key alone; Enter on
            // the keypad still searches.
            if (key->modifiers() & ~Qt::KeypadModifier) return false;
            m_search();
            return true;
        case Qt::Key_Down:
            m_grid->setFocus();
            return true;
        case Qt::Key_Escape:
            m_dialog->reject();
            return true;
        default:
            break;
        }
    }
    return false;
}
