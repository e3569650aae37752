#pragma once

#include "users/UsersLogic.h"

#include <QDialog>
#include <QHash>
#include <QWidget>

#include <functional>

class CheckedComboBox;
class DataGrid;
class FieldBinding;
class GridSearchPanel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TreeGrid;

// TEnterUsersForm: creates, edits or shows one user. Fields are set by the opener before exec().
class TEnterUsersForm : public QDialog {
    Q_OBJECT
public:
    TEnterUsersForm(Connection& connection, const Session& session, const Settings& settings,
                    QWidget* parent = nullptr);

    QString csUserCode;    // the user to show, or the code proposed for a new user
    int csMode = 4;        // 2 new; anything else an existing user
    bool csActive = true;  // false: every field read-only

    UserEntryLogic& logic() { return m_logic; }
    QLineEdit* editOf(const QString& field) const { return m_edits.value(field.toLower()); }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* saveButton() const { return m_saveBtn; }
    QPushButton* cancelButton() const { return m_cancelBtn; }
    QLabel* ravokLink() const { return m_ravokLink; }
    // Ctrl+F7: the code and the name become editable.
    void unlockCode();
    // "ذخیره" and "صرفنظر".
    void trySave();
    void tryCancel();
    // The link "کد کاربر در راوک": the picker over the accounting system's users.
    void pickRavokUser();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* addEdit(class QGridLayout* grid, int row, int column, const QString& label, const char* field,
                       int maxLength, bool leftToRight = false);

    Connection& m_conn;
    UserEntryLogic m_logic;
    FieldBinding* m_binding;
    QHash<QString, QLineEdit*> m_edits;
    QLineEdit* m_password;
    QLabel* m_ravokLink;
    QPushButton* m_saveBtn;
    QPushButton* m_cancelBtn;
    bool m_codeTyped = false;
};

// TUserListForm: picks a user or a role (double click or Enter). Ctrl+O opens the search panel; Ctrl+F3 is the
// maintenance password reset of the listed users (developer mode, administrators only, after a question).
class TUserListForm : public QDialog {
    Q_OBJECT
public:
    TUserListForm(Connection& connection, const Session& session, const Settings& settings, QWidget* parent = nullptr);

    QString csFilter;
    qint64 csCode = 0;
    QString csTitle;

    DataGrid* grid() const { return m_grid; }
    GridSearchPanel* searchPanel() const { return m_search; }
    Dataset& mainQ() { return m_mainQ; }
    void choose();
    void maintenanceReset();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Connection& m_conn;
    const Session& m_session;
    const Settings& m_settings;
    Dataset m_mainQ;
    DataGrid* m_grid;
    GridSearchPanel* m_search;
};

// TDefineUsersAccessLevelForm: the menu items a user may still get (left) and the user's rights (right).
class TDefineUsersAccessLevelForm : public QDialog {
    Q_OBJECT
public:
    TDefineUsersAccessLevelForm(Connection& connection, const QString& csUsersCode, QWidget* parent = nullptr);

    AccessLevelLogic& logic() { return m_logic; }
    TreeGrid* treeGrid() const { return m_tree; }
    TreeGrid* subGrid() const { return m_sub; }
    // "Add selected item(s)": the marked rows of the left tree, or its current row.
    void sendSelected();
    // "Delete selected item(s)": the marked rows of the right tree, or its current row.
    void deleteSelected();
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void writeFlag(const QString& key, const QString& field, bool checked);

    AccessLevelLogic m_logic;
    TreeGrid* m_tree;
    TreeGrid* m_sub;
};

// TDefineUsersForm: the user list (menu N3002). A maximised child of the main window.
class TDefineUsersForm : public QWidget {
    Q_OBJECT
public:
    TDefineUsersForm(Connection& connection, const Session& session, const Settings& settings,
                     QWidget* parent = nullptr);

    static QString caption() { return UsersText::ListTab; }

    // The two dialogs of the payments subsystem, handed over by the main window: the shop's bank accounts (with
    // the shop's number) and the cheque owners. Without them the commands say the operation is not available yet.
    void setBankAccountsDialog(std::function<void(qint64 dept, QWidget* parent)> open) {
        m_bankAccounts = std::move(open);
    }
    void setChequeOwnersDialog(std::function<void(QWidget* parent)> open) { m_chequeOwners = std::move(open); }
    // The dialogs this window opens; tests replace them (code, mode, active) -> accepted.
    void setEntryDialog(std::function<bool(const QString&, int, bool)> open) { m_entry = std::move(open); }
    void setPicker(std::function<std::optional<qint64>(const QString& filter)> pick) { m_pick = std::move(pick); }

    Dataset& mainQ() { return m_mainQ; }
    DataGrid* grid() const { return m_grid; }
    QTabWidget* pages() const { return m_pages; }
    QLineEdit* eName() const { return m_eName; }
    CheckedComboBox* cbTypes() const { return m_cbTypes; }
    QAction* command(const QString& name) const { return m_commands.value(name); }
    QPushButton* button(const QString& name) const { return m_buttons.value(name); }

    void search();
    void defaults();
    void refresh();
    void updateCommands();
    void newUser();
    void openUser(bool active);
    void accessLevel();
    void copyAccess(bool fromRoles);
    void clearAccess();

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint64 currentCode() const;
    void open(const QStringList& sql);

    Connection& m_conn;
    const Session& m_session;
    const Settings& m_settings;
    Dataset m_mainQ;
    QStringList m_lastSql;
    QTabWidget* m_pages;
    DataGrid* m_grid;
    QMenu* m_menu;
    QLineEdit* m_eName;
    CheckedComboBox* m_cbTypes;
    QHash<QString, QAction*> m_commands;
    QHash<QString, QPushButton*> m_buttons;
    std::function<void(qint64, QWidget*)> m_bankAccounts;
    std::function<void(QWidget*)> m_chequeOwners;
    std::function<bool(const QString&, int, bool)> m_entry;
    std::function<std::optional<qint64>(const QString&)> m_pick;
    bool m_shown = false;
};
