#pragma once

#include <QString>
#include <QStringList>

// The program must run under its own name: VEZURED.EXE (any case) on Windows, vezured (any case) elsewhere.
// `fileName` is the executable's name without its folder.
bool ExecutableNameAccepted(const QString& fileName);
// The refusal, with the name as found.
QString WrongExecutableMessage(const QString& fileName);

// Developer mode on platforms without the development environment's window: the switch --developer on the
// command line or VEZURED_DEVELOPER=1 in the environment.
bool DeveloperSwitch(const QStringList& arguments, const QString& environmentValue);

// Locks the workstation: LockWorkStation on Windows; elsewhere the desktop's lock command (loginctl
// lock-session, then xdg-screensaver lock). False when there is none, and then nothing happens.
bool LockWorkstation();

inline const QString ApplicationTitle = QStringLiteral("سامانه فروش تالو");
