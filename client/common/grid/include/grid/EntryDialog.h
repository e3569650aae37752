#pragma once

#include "db/Dataset.h"
#include "grid/FieldBinding.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;

// Base of the entry dialogs: one record of `mainQ()` shown through `binding()` on `panel()`, with "تائید"
// (save) and "صرفنظر" (cancel) under it.
//
// - Both buttons are enabled exactly while the record is edited or inserted (and never in View mode).
// - "تائید" (or Ctrl+Enter while it is enabled) takes what is still being typed, calls save() and closes with
//   Accepted when it returns true. When it returns false the dialog stays open with the typed values (a failed
//   Dataset::post keeps the record in its edit state), and "تائید" can try again.
// - "صرفنظر" (or Ctrl+X while it is enabled) calls cancelEdit(): by default it cancels the edit and closes
//   with Rejected.
// - Modes: View = read-only editors, both buttons disabled; New = on show, after loadRecord(), a browsing
//   record gets an appended row and newRecord() sets its defaults; Edit = the record as read.
// - On every show loadRecord() runs (the subclass opens mainQ there); closing the dialog closes mainQ, which
//   discards an edit that was not saved.
class EntryDialog : public QDialog {
    Q_OBJECT
public:
    enum EntryMode { View = 1, New = 2, Edit = 4 };

    explicit EntryDialog(Connection& connection, QWidget* parent = nullptr);

    // 1 view, 2 new, anything else edit.
    void setMode(int mode);
    EntryMode mode() const { return m_mode; }

    Dataset& mainQ() { return m_mainQ; }
    FieldBinding& binding() { return m_binding; }
    Connection& connection() const { return m_conn; }

    // The area for the editors (give it a layout) and the button row ("تائید", "صرفنظر", then a stretch:
    // further buttons added at the end sit at the left edge).
    QWidget* panel() const { return m_panel; }
    QHBoxLayout* buttonBar() const { return m_buttons; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The default save's message when the post fails.
    void setSaveErrorText(const QString& text) { m_saveError = text; }
    QString saveErrorText() const { return m_saveError; }

    // Whether a successful save closes the dialog (the default). A dialog that hosts more than its record
    // (lines under a header) stays open after "تائید".
    void setClosesOnSave(bool closes) { m_closesOnSave = closes; }

    // What "تائید" and "صرفنظر" do (only while they are enabled); public for menus and tests.
    void trySave();
    void tryCancel();

    void done(int result) override;

protected:
    // Opens mainQ for the record to show; runs on every show. Default: nothing.
    virtual void loadRecord() {}
    // Defaults of a new record (mainQ is in insert). Default: nothing.
    virtual void newRecord() {}
    // Writes the record. Default: posts mainQ; on a DbError shows saveErrorText() and returns false.
    virtual bool save();
    // "صرفنظر". Default: cancels the edit and closes with Rejected.
    virtual void cancelEdit();

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();
    bool handleKey(QKeyEvent* key);

    Connection& m_conn;
    Dataset m_mainQ;
    FieldBinding m_binding;
    QWidget* m_panel;
    QHBoxLayout* m_buttons;
    QPushButton* m_save;
    QPushButton* m_cancel;
    EntryMode m_mode = Edit;
    bool m_closesOnSave = true;
    QString m_saveError = QStringLiteral("ایراد در ذخیره اطلاعات، با راهبر سامانه تماس بگیرید.");
};
