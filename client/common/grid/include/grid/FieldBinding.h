#pragma once

#include "db/Dataset.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class NumericEdit;
class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class SolarDateEdit;
class ValComboBox;

// Binds editors of an entry dialog to fields of a Dataset.
//
// The editors show the current record: on open, scroll, post, cancel and when a field of the edited row gets
// a new value from code. The first change the user makes puts a browsing dataset into edit (an empty one into
// insert, as Dataset::edit does) and every change is written into the record buffer at once; posting stays the
// window's job. Changes made while the dataset is closed, or in read-only mode, are not taken (the editor
// returns to the record's value).
//
// Values written: line edits and memos their text (an empty text stays an empty text), NumericEdit its number
// (Integer kind as an integer, Digits kind as its text), ValComboBox the item's value, SolarDateEdit the date
// text, QCheckBox 1 or 0. A field that is NULL shows as empty, 0, no item, no date, unticked.
//
// The dataset needs write-back configured (an update table), since Dataset::edit requires one.
class FieldBinding : public QObject {
    Q_OBJECT
public:
    explicit FieldBinding(Dataset& dataset, QObject* parent = nullptr);

    Dataset& dataset() const { return m_ds; }

    // maxLength > 0 caps what can be typed.
    void bind(QLineEdit* edit, const QString& field, int maxLength = 0);
    void bind(QPlainTextEdit* edit, const QString& field, int maxLength = 0);
    void bind(NumericEdit* edit, const QString& field);
    void bind(ValComboBox* combo, const QString& field);
    void bind(SolarDateEdit* edit, const QString& field);
    void bind(QCheckBox* box, const QString& field);

    // Read-only: editors cannot change and show the record only.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The two buttons are enabled exactly while the dataset edits or inserts.
    void attachButtons(QAbstractButton* save, QAbstractButton* cancel);

    // The dataset edits or inserts.
    bool isEditing() const;

    // Writes what is typed but not yet taken (a number or date still being typed in the focused editor) into
    // the record. Call it before posting when the post does not come from a click that moved the focus.
    void commitPending();

    // Shows the current record in every editor again.
    void refresh();

signals:
    void editingChanged(bool editing);

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        std::function<void()> show;         // record -> editor
        std::function<void()> setReadOnly;  // applies m_readOnly
        std::function<void()> commit;       // takes pending typed text (may be empty)
    };

    void add(QWidget* widget, const QString& field, std::function<void()> show, std::function<void()> readOnly,
             std::function<void()> commit = {});
    // True when the editor's change may go into the record; the dataset is then in edit or insert.
    bool beginChange();
    void write(const QString& field, const QVariant& value);
    QVariant fieldValue(const QString& field) const;
    void showField(const QString& field);
    void updateButtons();

    Dataset& m_ds;
    QList<Binding> m_bindings;
    QList<QPointer<QAbstractButton>> m_buttons;
    bool m_readOnly = false;
    bool m_showing = false;  // the binding itself is filling editors
    bool m_writing = false;  // the binding itself is writing a field
    bool m_editing = false;
};
