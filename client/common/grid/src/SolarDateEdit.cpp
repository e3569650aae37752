/*
 * Solar-calendar date helpers and a date editor built on them. Dates are text of the fixed shape
 * yyyy/mm/dd, so plain string comparison orders them, and clamping and range checks rely on that.
 * SolarDateEdit pairs a line edit with a button that opens a SolarMonthPopup, and passes its range
 * to the popup. The popup emits chosen for a clicked day; the editor hides it and stores the date
 * through setText, which validates, clamps and reports changes.
 */
#include "grid/SolarDateEdit.h"

#include "core/CoreError.h"
#include "core/SolarDate.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>

// Months 1 to 6 have 31 days and 7 to 11 have 30; month 12 has 30 in a leap year and 29 otherwise,
// and any other month gives 0.
int SolarMonthDays(int year, int month) {
    if (month >= 1 && month <= 6) return 31;
    if (month >= 7 && month <= 11) return 30;
    if (month == 12) return IsSolarLeapYear(year) ? 30 : 29;
    return 0;
}

bool IsValidSolarDate(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
    if (!shape.match(text).hasMatch()) return false;
    const int y = text.left(4).toInt(), m = text.mid(5, 2).toInt(), d = text.mid(8, 2).toInt();
    // A month outside 1 to 12 gives 0 days, so "1402/13/05" fails the day test.
    return y >= 1279 && y <= 1478 && d >= 1 && d <= SolarMonthDays(y, m);
}

int SolarWeekDay(const QString& text) {
    if (!IsValidSolarDate(text)) return -1;
    try {
        const DateParts g =
            SolarToGregorian(DateParts{text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt()});
        const int dow = QDate(g.year, g.month, g.day).dayOfWeek();  // Monday 1 .. Sunday 7
        // Adding 1 mod 7 makes Saturday 0, Sunday 1 and Friday 6, the order of the popup's day
        // columns; a failed conversion gives -1.
        return dow <= 0 ? -1 : (dow + 1) % 7;                       // Saturday 6 -> 0
    } catch (const CoreError&) {
        return -1;
    }
}

// ---- SolarDateEdit -------------------------------------------------------------------------------------------

SolarDateEdit::SolarDateEdit(QWidget* parent)
    : QWidget(parent),
      m_edit(new QLineEdit(this)),
      m_button(new QToolButton(this)),
      m_popup(new SolarMonthPopup(this)) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    // Dates are written left to right even in a right-to-left window.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setAlignment(Qt::AlignCenter);
    // The validator only limits typing to digits and slashes, up to ten characters; the full check
    // waits for commitTyped.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), m_edit));
    m_edit->setFixedWidth(m_edit->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &SolarDateEdit::showPopup);
    connect(m_edit, &QLineEdit::editingFinished, this, &SolarDateEdit::commitTyped);
    connect(m_popup, &SolarMonthPopup::chosen, this, [this](const QString& date) {
        m_popup->hide();
        setText(date);
    });
}

// Compares text, which orders correctly because every stored date has the same zero-padded shape;
// an empty bound is no bound.
QString SolarDateEdit::clamp(const QString& date) const {
    if (!m_min.isEmpty() && date < m_min) return m_min;
    if (!m_max.isEmpty() && date > m_max) return m_max;
    return date;
}

void SolarDateEdit::setText(const QString& date) {
    // An invalid date empties the editor. The edit text is always rewritten, but dateChanged fires
    // only when the stored date changes.
    const QString next = IsValidSolarDate(date) ? clamp(date) : QString();
    m_edit->setText(next);
    if (next == m_date) return;
    m_date = next;
    emit dateChanged(m_date);
}

void SolarDateEdit::setRange(const QString& minimum, const QString& maximum) {
    // An invalid bound becomes empty, meaning no bound on that side; the current date is clamped
    // again into the new range.
    m_min = IsValidSolarDate(minimum) ? minimum : QString();
    m_max = IsValidSolarDate(maximum) ? maximum : QString();
    m_popup->setRange(m_min, m_max);
    if (!m_date.isEmpty()) setText(m_date);
}

void SolarDateEdit::commitTyped() {
    const QString typed = m_edit->text().trimmed();
    // Text that is not a valid date is replaced by the last stored date.
    if (IsValidSolarDate(typed))
        setText(typed);
    else
        m_edit->setText(m_date);
}

void SolarDateEdit::showPopup() {
    // The popup opens on the current date's month, else the maximum's, else the minimum's, else a
    // fixed default.
    QString shown = !m_date.isEmpty() ? m_date : !m_max.isEmpty() ? m_max : m_min;
    if (shown.isEmpty()) shown = QStringLiteral("1400/01/01");
    m_popup->showMonth(shown.left(4).toInt(), shown.mid(5, 2).toInt(), m_date);
    m_popup->adjustSize();
    // Placed just below the editor, with its right edge on the editor's right edge.
    const QPoint below = mapToGlobal(QPoint(width() - m_popup->sizeHint().width(), height()));
    m_popup->move(below);
    m_popup->show();
}

// ---- SolarMonthPopup -----------------------------------------------------------------------------------------

SolarMonthPopup::SolarMonthPopup(QWidget* parent) : QFrame(parent, Qt::Popup), m_title(new QLabel(this)) {
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(1);
    auto* previous = new QToolButton(this);
    auto* next = new QToolButton(this);
    previous->setArrowType(Qt::RightArrow);  // right to left: the earlier month lies to the right
    next->setArrowType(Qt::LeftArrow);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    m_title->setAlignment(Qt::AlignCenter);
    grid->addWidget(previous, 0, 0);
    grid->addWidget(m_title, 0, 1, 1, 5);
    grid->addWidget(next, 0, 6);
    const QStringList week = {u"ش"_qs, u"ی"_qs, u"د"_qs, u"س"_qs, u"چ"_qs, u"پ"_qs, u"ج"_qs};
    for (int c = 0; c < 7; ++c) {
        auto* label = new QLabel(week[c], this);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 1, c);
    }
    for (int i = 0; i < 42; ++i) {
        auto* day = new QToolButton(this);
        day->setAutoRaise(true);
        day->setFixedSize(28, 22);
        // Each button reports the day shown on it; a blank button reads as 0, which chooseDay
        // rejects.
        connect(day, &QToolButton::clicked, this, [this, day] { chooseDay(day->text().toInt()); });
        grid->addWidget(day, 2 + i / 7, i % 7);
        m_days.append(day);
    }
}

QString SolarMonthPopup::monthName(int month) {
    static const QStringList names = {u"فروردین"_qs, u"اردیبهشت"_qs, u"خرداد"_qs, u"تیر"_qs, u"مرداد"_qs, u"شهریور"_qs,
                                      u"مهر"_qs,     u"آبان"_qs,     u"آذر"_qs,   u"دی"_qs,  u"بهمن"_qs,  u"اسفند"_qs};
    // A month outside 1 to 12 yields an empty name.
    return names.value(month - 1);
}

void SolarMonthPopup::setRange(const QString& minimum, const QString& maximum) {
    m_min = minimum;
    m_max = maximum;
}

void SolarMonthPopup::showMonth(int year, int month, const QString& selected) {
    m_year = year;
    m_month = month;
    m_selected = selected;
    m_title->setText(monthName(month) + u' ' + QString::number(year));
    // first is the week column of day 1, so button i shows day i - first + 1; with first 3,
    // buttons 0 to 2 stay blank and button 3 shows 1.
    const int first = SolarWeekDay(JoinDateText(year, month, 1, true));
    const int days = SolarMonthDays(year, month);
    for (int i = 0; i < m_days.size(); ++i) {
        QToolButton* b = m_days[i];
        const int day = i - first + 1;
        if (first < 0 || day < 1 || day > days) {
            b->setText(QString());
            b->setEnabled(false);
            b->setVisible(i < 35 || day <= days + 7);
            continue;
        }
        const QString date = JoinDateText(year, month, day, true);
        b->setText(QString::number(day));
        // Days outside the range are shown but disabled; the selected date is bold.
        b->setEnabled((m_min.isEmpty() || date >= m_min) && (m_max.isEmpty() || date <= m_max));
        QFont f = b->font();
        f.setBold(date == m_selected);
        b->setFont(f);
        b->setVisible(true);
    }
}

QString SolarMonthPopup::dayAt(int row, int column) const {
    // A position outside the 42 buttons gives an empty string.
    const QToolButton* b = m_days.value(row * 7 + column);
    return b ? b->text() : QString();
}

void SolarMonthPopup::chooseDay(int day) {
    if (day < 1 || day > SolarMonthDays(m_year, m_month)) return;
    emit chosen(JoinDateText(m_year, m_month, day, true));
}

void SolarMonthPopup::step(int months) {
    // A one-month step wraps across the year: month 12 forward goes to month 1 of the next year.
    int m = m_month + months, y = m_year;
    if (m < 1) {
        m = 12;
        --y;
    } else if (m > 12) {
        m = 1;
        ++y;
    }
    showMonth(y, m, m_selected);
}
