#pragma once

#include "commissions/CommissionLogic.h"
#include "grid/ListWindow.h"

#include <QDialog>

class DataGrid;
class GridEditing;
class NumericEdit;
class Session;
class Settings;
class SolarDateEdit;
class ValComboBox;
class QAction;
class QComboBox;
class QPushButton;

// The shops' commission report "گزارش پورسانت فروشگاه ها": a child of the main window, maximised, freed when
// closed. Nothing is read until the user asks ("لیست" or "تهیه لیست"); the grid sorts the rows it has.
class TCommissionReportForm : public ListWindow {
    Q_OBJECT
public:
    TCommissionReportForm(Connection& connection, const Session& session, QWidget* parent = nullptr);
    TCommissionReportForm(Connection& connection, const Session& session, Settings& settings,
                          QWidget* parent = nullptr);

    static QString caption() { return CommissionReportLogic::caption(); }

    // BuildCommissionReport: builds and opens the report; an error is shown in the error box.
    void refreshList() override;
    CommissionFilters filters() const;
    const CommissionReportLogic& logic() const { return m_logic; }

    SolarDateEdit* bDate() const { return m_bDate; }
    SolarDateEdit* eDate() const { return m_eDate; }
    QComboBox* cbCommision() const { return m_cbCommision; }
    QComboBox* cbReback() const { return m_cbReback; }
    NumericEdit* eMaxRemAmount() const { return m_eMaxRemAmount; }
    QPushButton* listButton() const { return m_listBtn; }

    // "اقلام پورسانت": the steps editor, modal.
    void showItems();
    void exportToExcel();

protected:
    void firstShow() override;

private:
    void build();
    void updateMaxRemVisibility();

    Connection& m_conn;
    const Session& m_session;
    CommissionReportLogic m_logic;
    SolarDateEdit* m_bDate;
    SolarDateEdit* m_eDate;
    QComboBox* m_cbCommision;
    QComboBox* m_cbReback;
    NumericEdit* m_eMaxRemAmount;
    QPushButton* m_listBtn;
    QPushButton* m_closeBtn;
};

// The commission steps of a shop "اقلام پورسانت": a modal dialog over the report. Steps are edited in the
// grid; every change is written to sh_Commission when posted.
class TEnterCommissionItemsForm : public QDialog {
    Q_OBJECT
public:
    TEnterCommissionItemsForm(Connection& connection, const Session& session, QWidget* parent = nullptr);
    ~TEnterCommissionItemsForm() override;

    Dataset& mainQ() { return m_steps; }
    DataGrid* mainGrid() const { return m_grid; }
    ValComboBox* cbDept() const { return m_cbDept; }
    QAction* command(CommissionItemsLogic::Command command) const;

    // Reads the chosen shop's steps.
    void readSteps();
    // The commands, as the popup runs them.
    void newStep();
    void saveStep();
    void cancelStep();
    void deleteStep();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCommands();
    void showRefusal();

    Connection& m_conn;
    CommissionItemsLogic m_logic;
    Dataset m_steps;
    ValComboBox* m_cbDept;
    DataGrid* m_grid;
    GridEditing* m_editing;
    QList<QAction*> m_actions;  // in Command order
    bool m_shownOnce = false;
};

// For the main window: a new commission report, to be shown under TCommissionReportForm::caption().
QWidget* CreateCommissionReportForm(Connection& connection, const Session& session, Settings& settings,
                                    QWidget* parent);
