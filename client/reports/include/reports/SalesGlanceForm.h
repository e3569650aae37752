#pragma once

#include "grid/ListWindow.h"
#include "reports/SalesGlanceLogic.h"

class CheckedComboBox;
class DailyChart;
class Session;
class Settings;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "فروش در یک نگاه" (tab "گزارش پویا"): a month's daily net sales per shop as a chart, and per shop this
// month so far against the month before. Only the shops of the user's UserDeptList.
class TSalesGlanceForm : public ListWindow {
    Q_OBJECT
public:
    TSalesGlanceForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent = nullptr);

    static QString caption() { return SalesGlanceLogic::caption(); }

    // "تازه کردن": reads the chosen month; an error is shown in the error box.
    void refreshList() override;
    SolarMonth month() const;
    void setMonth(SolarMonth month);
    const SalesGlanceLogic& logic() const { return m_logic; }

    QSpinBox* yearEdit() const { return m_year; }
    QComboBox* monthBox() const { return m_month; }
    CheckedComboBox* cbDept() const { return m_cbDept; }
    DailyChart* chart() const { return m_chart; }
    void exportToExcel();

protected:
    void firstShow() override;

private:
    void fillChart(const GlancePeriod& period);

    Connection& m_conn;
    const Session& m_session;
    SalesGlanceLogic m_logic;
    QSpinBox* m_year;
    QComboBox* m_month;
    CheckedComboBox* m_cbDept;
    DailyChart* m_chart;
};

// For the main window: a new dashboard, to be shown under TSalesGlanceForm::caption().
QWidget* CreateSalesGlanceForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent);
