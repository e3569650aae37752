#pragma once

#include "MainMenuLogic.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class Settings;

// Fonts of the program: Tahoma first, so Windows keeps its look; the Noto Arabic faces shape the Persian text
// elsewhere.
QFont ProgramFont(int pixelSize, bool bold = false);

// TMainMenuForm: the main window. Menus by rights, list windows as tabs at the bottom (each list at most once),
// the status panels and the background.
class MainMenuForm : public QMainWindow {
    Q_OBJECT
public:
    using ChildFactory = std::function<QWidget*()>;

    MainMenuForm(Session& session, DataModule& dataModule, Settings& settings, Prompter& prompter,
                 QWidget* parent = nullptr);

    MainMenuLogic& logic() { return m_logic; }
    QMdiArea* mdi() const { return MainMDI; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QLabel* statusPanel(int index) const { return m_panels[index]; }
    QLabel* lastVersionImage() const { return LastVersionImage; }

    // The window that a list command opens; until one is registered the command opens a placeholder with the
    // right tab caption.
    void setChildFactory(const QString& menuName, ChildFactory factory);
    // The logon dialog; by default TLogonForm. Tests put a scripted logon here.
    void setLogonDialog(std::function<bool()> run) { m_runLogon = std::move(run); }

    // Focuses the child window whose tab caption is `caption`, or creates it.
    QMdiSubWindow* openChild(const QString& caption, const ChildFactory& factory);
    void closeAllChildren();

    // Copies the logic's menu visibility and panel texts to the widgets.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void run(const QString& name);
    // The menu as the logic holds it right now, painted at once (while rights are applied item by item).
    void repaintMenu();
    bool runLogonForm();
    bool runServerForm();
    void runUpdate();
    // The voucher viewer as the payment windows take it.
    std::function<void(qint64 artKey, QWidget* parent)> voucherViewer();

    Session& m_session;
    DataModule& m_dm;
    Settings& m_settings;
    Prompter& m_prompter;
    MainMenuLogic m_logic;
    QMdiArea* MainMDI;
    QLabel* LastVersionImage;
    QLabel* m_panels[5];
    QTimer* Timer1;
    QHash<QString, QAction*> m_actions;
    QHash<QString, ChildFactory> m_factories;
    std::function<bool()> m_runLogon;
    bool m_shown = false;
};
