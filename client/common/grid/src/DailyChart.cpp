/*
 * Draws one month's values as grouped bars, laid out right to left: day 1 at the right, the value
 * axis on the right edge, and the legend along the top. Values are divided by the divisor before
 * scaling. axisMaximum rounds the largest value up to a 1-2-5 step, and paintEvent draws its ticks
 * from the same kind of step. barRect is the one geometry used both for painting and for hit
 * testing, so a tool tip from barAt and toolTipText always names the bar under the mouse. Setters
 * store their value and repaint; the tool tip reads the stored days, series and counts.
 */
#include "grid/DailyChart.h"

#include "grid/DisplayFormat.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Fixed pixel bands: the legend on top, the value labels on the right, the day numbers and caption
// at the bottom, and a margin all round.
constexpr int kLegendHeight = 26;
constexpr int kAxisWidth = 78;
constexpr int kBottom = 40;
constexpr int kMargin = 10;

// 1, 2 or 5 times a power of ten, at least `raw`.
double NiceStep(double raw) {
    // Example: raw 0.37 gives power 0.1; 0.1 and 0.2 are too small, so the result is 0.5. Raw 1300
    // gives power 1000, and 1000 is too small, so the result is 2000.
    if (raw <= 0) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= raw) return f * power;
    return 10 * power;
}

}  // namespace

DailyChart::DailyChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DailyChart"));
    setMouseTracking(true);
    setMinimumHeight(200);
    // The white window colour, filled automatically, gives a white background whatever the style.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void DailyChart::setDays(const QStringList& dayLabels) {
    m_days = dayLabels;
    update();
}

void DailyChart::setSeries(const QList<ChartSeries>& series) {
    m_series = series;
    for (int i = 0; i < m_series.size(); ++i)
        if (!m_series[i].colour.isValid()) m_series[i].colour = paletteColour(i);
    update();
}

void DailyChart::setDivisor(double divisor, const QString& unit) {
    // A zero or negative divisor becomes 1, so scaling never divides by zero.
    m_divisor = divisor > 0 ? divisor : 1;
    m_unit = unit;
    update();
}

void DailyChart::setEmptyText(const QString& text) {
    m_emptyText = text;
    update();
}

// No repaint is needed: only the tool tip reads the name.
void DailyChart::setCountName(const QString& name) { m_countName = name; }

bool DailyChart::isEmpty() const {
    // Also true with no series or no values; a negative value counts as not empty.
    for (const ChartSeries& s : m_series)
        for (double v : s.values)
            if (v != 0) return false;
    return true;
}

QColor DailyChart::paletteColour(int index) {
    static const QColor colours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                                     QColor(0xd6, 0x27, 0x28), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                     QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f)};
    // The eight colours repeat: index 9 gets the second one.
    return colours[index % 8];
}

QRect DailyChart::plotRect() const {
    // Example: a 600×300 widget gives QRect(10, 36, 502, 214).
    return QRect(kMargin, kLegendHeight + kMargin, width() - 2 * kMargin - kAxisWidth,
                 height() - kLegendHeight - kBottom - 2 * kMargin);
}

double DailyChart::axisMaximum() const {
    double top = 0;
    for (const ChartSeries& s : m_series)
        for (double v : s.values) top = std::max(top, v / m_divisor);
    // With all values zero or negative the axis runs to 1, so bar heights never divide by zero.
    if (top <= 0) return 1;
    // Example: a top of 37 gives step NiceStep(7.4) = 10 and a maximum of ceil(3.7) × 10 = 40.
    const double step = NiceStep(top / 5);
    return std::ceil(top / step) * step;
}

QRectF DailyChart::barRect(int series, int day, const QRect& plot, double maximum) const {
    const int days = std::max(1, dayCount());
    const double slot = double(plot.width()) / days;
    const int n = std::max<int>(1, int(m_series.size()));
    // All the bars of a day share 80% of its slot, each at least 1 px wide.
    const double barWidth = std::max(1.0, slot * 0.8 / n);
    // Day 1 at the right edge; within a day the first series is rightmost.
    const double slotRight = plot.right() + 1 - day * slot;
    // Example: plot right 509, 10 days (slot 50) and 2 series (bar width 20). Day 0, series 0 ends
    // at 510 - 5 = 505 and spans 485..505; series 1 spans 465..485.
    const double right = slotRight - slot * 0.1 - series * barWidth;
    // A day past the end of a series' values reads as 0.
    const double value = m_series[series].values.value(day) / m_divisor;
    // Negative values get zero height.
    const double h = maximum > 0 ? std::max(0.0, value) / maximum * plot.height() : 0;
    // Anchored at the plot's bottom, so a bar grows upward from the axis.
    return QRectF(right - barWidth, plot.bottom() + 1 - h, barWidth, h);
}

QPair<int, int> DailyChart::barAt(const QPoint& point) const {
    const QRect plot = plotRect();
    // Outside the plot, or with no days, the result is (-1, -1).
    if (!plot.contains(point) || dayCount() == 0) return {-1, -1};
    const double maximum = axisMaximum();
    for (int s = 0; s < m_series.size(); ++s)
        for (int d = 0; d < dayCount(); ++d) {
            QRectF r = barRect(s, d, plot, maximum);
            // Short bars are still easy to point at: the whole column of the bar counts.
            r.setTop(plot.top());
            // Zero values are never hit; the first match in series-then-day order wins.
            if (r.contains(point) && m_series[s].values.value(d) != 0) return {s, d};
        }
    return {-1, -1};
}

QString DailyChart::toolTipText(int series, int day) const {
    if (series < 0 || series >= m_series.size() || day < 0 || day >= dayCount()) return {};
    const ChartSeries& s = m_series[series];
    QString text = m_days.value(day) + QLatin1Char('\n') + s.name + QLatin1Char('\n') +
                   FormatNumber(s.values.value(day), QStringLiteral(",0.")) + QStringLiteral(" ریال");
    // A count line appears only after setCountName; a missing count reads as 0.
    if (!m_countName.isEmpty())
        text += QLatin1Char('\n') + m_countName + QStringLiteral(": ") + QString::number(s.counts.value(day));
    return text;
}

bool DailyChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPair<int, int> bar = barAt(help->pos());
        // Both branches return true, so the widget's own toolTip text is never shown.
        if (bar.first >= 0)
            QToolTip::showText(help->globalPos(), toolTipText(bar.first, bar.second), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void DailyChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect plot = plotRect();
    const QFontMetrics fm(font());
    const double maximum = axisMaximum();
    // Ticks come every NiceStep(maximum / 5): for a maximum of 40 that is 10, giving 0, 10, … 40.
    const double step = NiceStep(maximum / 5);

    // Value axis at the right edge, with grid lines across the plot.
    const QString tickFormat = step < 1 ? QStringLiteral(",0.##") : QStringLiteral(",0.");
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    // Half a step of slack keeps the top tick when repeated additions drift just past the maximum.
    for (double v = 0; v <= maximum + step / 2; v += step) {
        const int y = plot.bottom() - int(std::lround(v / maximum * plot.height()));
        p.setPen(QColor(0xe2, 0xe2, 0xe2));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(plot.right() + 6, y - fm.height() / 2, kAxisWidth - 8, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, FormatNumber(v, tickFormat));
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawLine(plot.right(), plot.top(), plot.right(), plot.bottom());
    p.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    // The unit goes under the value labels, in the right-hand band.
    if (!m_unit.isEmpty())
        p.drawText(QRect(plot.right() + 2, plot.bottom() + 3 + fm.height(), kAxisWidth + kMargin - 2, fm.height()),
                   Qt::AlignCenter, m_unit);

    // Day numbers under the plot, day 1 at the right.
    const int days = dayCount();
    if (days > 0) {
        const double slot = double(plot.width()) / days;
        // When a slot is narrower than "00" plus 4 px, only even days are labelled, with day 1
        // kept: for 31 narrow days, 1, 2, 4, … 30.
        const int every = slot < fm.horizontalAdvance(QStringLiteral("00")) + 4 ? 2 : 1;
        for (int d = 0; d < days; ++d) {
            if ((d + 1) % every != 0 && d != 0) continue;
            const double right = plot.right() + 1 - d * slot;
            p.drawText(QRectF(right - slot, plot.bottom() + 3, slot, fm.height()), Qt::AlignCenter,
                       QString::number(d + 1));
        }
        p.drawText(QRect(plot.left(), plot.bottom() + 3 + fm.height(), plot.width(), fm.height()), Qt::AlignCenter,
                   QStringLiteral("روز ماه"));
    }

    // The axes and day numbers are still drawn; bars and legend are skipped and the empty text is
    // centred in the plot.
    if (isEmpty()) {
        if (!m_emptyText.isEmpty()) p.drawText(plot, Qt::AlignCenter, m_emptyText);
        return;
    }

    for (int s = 0; s < m_series.size(); ++s)
        for (int d = 0; d < days; ++d) {
            const QRectF r = barRect(s, d, plot, maximum);
            // Zero-height bars are not filled.
            if (r.height() > 0) p.fillRect(r, m_series[s].colour);
        }

    // Legend: from the right, a swatch and the name of each series.
    int x = plot.right();
    for (const ChartSeries& s : m_series) {
        const int w = fm.horizontalAdvance(s.name);
        p.fillRect(QRect(x - 12, 8, 12, 12), s.colour);
        p.drawText(QRect(x - 18 - w, 2, w, kLegendHeight - 4), Qt::AlignRight | Qt::AlignVCenter, s.name);
        x -= w + 36;
    }
}
