#pragma once

#include "payments/AccountListsLogic.h"

#include <QDialog>

#include <functional>
#include <optional>

class DataGrid;
class GridEditing;
class QMenu;
class RecordNavigator;

// What the account search returned.
struct AccountChoice {
    qint64 key = 0;
    QString code;
    QString name;
};
// Runs the generic account search modally; nothing when the person cancelled. Tests replace it.
using AccountSearchRunner = std::function<std::optional<AccountChoice>(const AccountSearch&)>;
AccountSearchRunner DefaultAccountSearch(Connection& connection, QWidget* parent);

// TInputChequeOwnerForm: the cheque owners, edited in place under a record navigator bar.
class InputChequeOwnerForm : public QDialog {
    Q_OBJECT
public:
    InputChequeOwnerForm(Connection& connection, QWidget* parent = nullptr);

    ChequeOwnersLogic& logic() { return m_logic; }
    DataGrid* mainGrid() const { return m_grid; }
    RecordNavigator* navigator() const { return m_nav; }
    GridEditing* editing() const { return m_editing; }
    void setSearchRunner(AccountSearchRunner runner) { m_search = std::move(runner); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ChequeOwnersLogic m_logic;
    DataGrid* m_grid;
    RecordNavigator* m_nav;
    GridEditing* m_editing;
    AccountSearchRunner m_search;
};

// TEnterBranchPosForm: one shop's bank accounts and POS terminals; values come only from the searches and
// the kind's drop-down.
class EnterBranchPosForm : public QDialog {
    Q_OBJECT
public:
    EnterBranchPosForm(Connection& connection, QWidget* parent = nullptr);

    BranchPosLogic& logic() { return m_logic; }
    DataGrid* mainGrid() const { return m_grid; }
    GridEditing* editing() const { return m_editing; }
    QMenu* commandMenu() const { return m_menu; }
    QAction* command(const QString& name) const;
    void setSearchRunner(AccountSearchRunner runner) { m_search = std::move(runner); }
    void updateCommands();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    BranchPosLogic m_logic;
    DataGrid* m_grid;
    GridEditing* m_editing;
    QMenu* m_menu;
    AccountSearchRunner m_search;
};

// For the user administration: the cheque owners (pick mode when csGetData) and a shop's accounts. The
// caller shows them modally and deletes them.
InputChequeOwnerForm* CreateInputChequeOwnerForm(Connection& connection, bool csGetData, QWidget* parent);
EnterBranchPosForm* CreateEnterBranchPosForm(Connection& connection, qint64 csDept, QWidget* parent);
