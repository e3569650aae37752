#include "MainMenuForm.h"
#include "Prompter.h"
#include "SetregistryForm.h"
#include "Startup.h"
#include "appsvc/DataModule.h"
#include "appsvc/Session.h"
#include "common/MessageBoxes.h"
#include "common/Translation.h"
#include "core/Settings.h"
#include "dialogs/ShowMessageForm.h"
#include "vezured_version.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setApplicationDisplayName(ApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral(VEZURED_VERSION));
    // Qt's own buttons and menus in Persian; without the catalogue they stay English and the program runs on.
    InstallQtPersian();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setFont(ProgramFont(12));

    const QString exeName = QFileInfo(QApplication::applicationFilePath()).fileName();
    if (!ExecutableNameAccepted(exeName)) {
        InfoBox(WrongExecutableMessage(exeName));
        return 1;
    }

    // Created in this order and kept for the whole run.
    Settings settings;
    Session session;
    BoxPrompter prompter;
    DataModule dataModule(session, settings);
    const bool developerSwitch = DeveloperSwitch(QApplication::arguments(), qEnvironmentVariable("VEZURED_DEVELOPER"));
    dataModule.DataModuleCreate({[&settings] {
                                     SetregistryForm form(settings);
                                     form.exec();
                                 },
                                 [developerSwitch] { return developerSwitch || DetectDeveloperMode(); }});

    MainMenuForm mainForm(session, dataModule, settings, prompter);
    ShowMessageForm waitWindow;
    // Only a call that takes a while brings the wait window up; quick ones would make it flicker.
    QTimer waitDelay;
    waitDelay.setSingleShot(true);
    waitDelay.setInterval(400);
    QObject::connect(&waitDelay, &QTimer::timeout, &waitWindow, &ShowMessageForm::showWait);
    QObject::connect(&dataModule.connection(), &Connection::busyChanged, &waitWindow, [&](bool busy) {
        if (busy) {
            waitDelay.start();
        } else {
            waitDelay.stop();
            waitWindow.hide();
        }
    });
    mainForm.showMaximized();
    const int rc = QApplication::exec();
    dataModule.DataModuleDestroy();
    return rc;
}
