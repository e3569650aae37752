#pragma once

#include <QLineEdit>

// A number edit: integer or float, shown through a display format (",0;(,0)" by default) while it does not
// have the focus and as the plain number while it is edited. An upper limit, when set, caps what is typed.
// The Digits kind takes digits only and keeps them as text (codes with leading zeros).
class NumericEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Integer, Float, Digits };

    explicit NumericEdit(QWidget* parent = nullptr);

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return m_format; }
    // 0 means no limit.
    void setMaximum(double maximum);
    double maximum() const { return m_max; }

    double value() const { return m_value; }
    void setValue(double value);
    // The Digits kind's text.
    QString digits() const { return m_kind == Kind::Digits ? text() : QString(); }

signals:
    void valueChanged(double value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commit();
    void showValue(bool editing);
    void updateValidator();

    Kind m_kind = Kind::Integer;
    QString m_format = QStringLiteral(",0;(,0)");
    double m_max = 0;
    double m_value = 0;
    bool m_editing = false;  // the plain number is shown (the editor has the focus)
    QString m_shown;         // the formatted text last shown
};
