/*
 * Runs a record-entry dialog over one dataset: FieldBinding ties the panel's editors to it, and
 * the save and cancel buttons are enabled only while it is editing outside View mode. On show the
 * record is loaded and, in New mode, a row is appended; save posts the row, cancel discards it,
 * and every close ends in done(), which closes the dataset.
 */
#include "grid/EntryDialog.h"

#include "common/MessageBoxes.h"
#include "db/DbError.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

EntryDialog::EntryDialog(Connection& connection, QWidget* parent)
    : QDialog(parent),
      m_conn(connection),
      m_mainQ(&connection),
      m_binding(m_mainQ),
      m_panel(new QWidget(this)),
      m_buttons(new QHBoxLayout),
      m_save(new QPushButton(QStringLiteral("تائید"), this)),
      m_cancel(new QPushButton(QStringLiteral("صرفنظر"), this)) {
    setLayoutDirection(Qt::RightToLeft);
    // Enter belongs to the editors, not to a default button.
    m_save->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_save->setToolTip(QStringLiteral("Ctrl+Enter"));
    m_cancel->setToolTip(QStringLiteral("Ctrl+X"));
    m_buttons->addWidget(m_save);
    m_buttons->addWidget(m_cancel);
    m_buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panel, 1);
    layout->addLayout(m_buttons);

    connect(m_save, &QPushButton::clicked, this, &EntryDialog::trySave);
    connect(m_cancel, &QPushButton::clicked, this, &EntryDialog::tryCancel);
    connect(&m_binding, &FieldBinding::editingChanged, this, &EntryDialog::updateButtons);
    updateButtons();
}

void EntryDialog::setMode(int mode) {
    // Any value other than View or New is taken as Edit.
    m_mode = mode == View ? View : mode == New ? New : Edit;
    m_binding.setReadOnly(m_mode == View);
    updateButtons();
}

void EntryDialog::updateButtons() {
    const bool enabled = m_mode != View && m_binding.isEditing();
    m_save->setEnabled(enabled);
    m_cancel->setEnabled(enabled);
}

void EntryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Ctrl+Enter and Ctrl+X reach the dialog before the focused editor (a line edit would cut on Ctrl+X).
    installEventFilter(this);
    // Only widgets that exist when the dialog is shown get the filter.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    m_binding.setReadOnly(m_mode == View);
    loadRecord();
    // The row is appended only after loadRecord and only when the dataset is open and browsing; a
    // failure shows the database error and leaves the dialog open.
    if (m_mode == New && m_mainQ.isOpen() && m_mainQ.state() == Dataset::State::Browse) {
        try {
            m_mainQ.append();
            newRecord();
        } catch (const DbError& e) {
            DbErrorBox(e);
        }
    }
    m_binding.refresh();
    updateButtons();
}

void EntryDialog::trySave() {
    // Both clicks and keys arrive here; the enabled check stops a save outside editing.
    if (!m_save->isEnabled()) return;
    // Editors that hold typed text until it is taken push it into the record before the post.
    m_binding.commitPending();
    if (save() && m_closesOnSave) accept();
}

void EntryDialog::tryCancel() {
    if (!m_cancel->isEnabled()) return;
    cancelEdit();
}

bool EntryDialog::save() {
    try {
        m_mainQ.post();
        return true;
    } catch (const DbError&) {
        // The post's own error is not shown; the box shows m_saveError and the dialog stays open.
        InfoBox(m_saveError);
        return false;
    }
}

void EntryDialog::cancelEdit() {
    m_mainQ.cancel();
    reject();
}

void EntryDialog::done(int result) {
    QDialog::done(result);
    // Accept and reject both end here, so the dataset is closed however the dialog closes.
    m_mainQ.close();
    updateButtons();
}

bool EntryDialog::handleKey(QKeyEvent* key) {
    if (!(key->modifiers() & Qt::ControlModifier)) return false;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_save->isEnabled()) {
        trySave();
        return true;
    }
    if (key->key() == Qt::Key_X && m_cancel->isEnabled()) {
        tryCancel();
        return true;
    }
    return false;
}

bool EntryDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses to widgets whose window is this dialog are handled, so a separate window
    // such as a popup keeps its keys.
    if (event->type() == QEvent::KeyPress && isVisible() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}
