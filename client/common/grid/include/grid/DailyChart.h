#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// One series of a DailyChart: a value and a count per day (index 0 = day 1).
struct ChartSeries {
    QString name;
    QList<double> values;
    QList<qint64> counts;
    QColor colour;  // invalid: the chart's palette colour of the series' position
};

// A bar chart of daily figures, one colour per series, painted with QPainter: day 1 at the right (the
// windows are right to left), the value axis at the right edge in `unit` steps (values divided by
// `divisor`, thousands separators), a legend above, and a tool tip per bar (date, series, value, count).
// Without data it shows an empty axis and the empty text.
class DailyChart : public QWidget {
    Q_OBJECT
public:
    explicit DailyChart(QWidget* parent = nullptr);

    // dayLabels[i] is the text of day i + 1 in tool tips (a date); the axis shows the day numbers.
    void setDays(const QStringList& dayLabels);
    void setSeries(const QList<ChartSeries>& series);
    void setDivisor(double divisor, const QString& unit);  // e.g. 1e6, "میلیون ریال"
    void setEmptyText(const QString& text);
    void setCountName(const QString& name);  // the count's word in tool tips

    const QList<ChartSeries>& series() const { return m_series; }
    int dayCount() const { return int(m_days.size()); }
    bool isEmpty() const;
    // The colour of the series at a position when it has none of its own.
    static QColor paletteColour(int index);
    // The series and day under a point, for tool tips; {-1, -1} when none.
    QPair<int, int> barAt(const QPoint& point) const;
    QString toolTipText(int series, int day) const;

    QSize sizeHint() const override { return {800, 280}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect plotRect() const;
    double axisMaximum() const;
    QRectF barRect(int series, int day, const QRect& plot, double maximum) const;

    QStringList m_days;
    QList<ChartSeries> m_series;
    double m_divisor = 1;
    QString m_unit;
    QString m_emptyText;
    QString m_countName;
};
