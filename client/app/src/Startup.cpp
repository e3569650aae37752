/*
 * Startup checks that differ by platform: the executable-name test and its refusal text, the
 * developer switch, and workstation locking, each with a Windows branch and one for other systems.
 */
#include "Startup.h"

#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

bool ExecutableNameAccepted(const QString& fileName) {
#ifdef Q_OS_WIN
    // toUpper makes the test ignore case, so vezured.exe and Vezured.Exe both pass.
    return fileName.toUpper() == QLatin1String("VEZURED.EXE");
#else
    return fileName.toUpper() == QLatin1String("VEZURED");
#endif
}

QString WrongExecutableMessage(const QString& fileName) {
    return QStringLiteral("نام فايل اجرايي شما ") + fileName + QStringLiteral(" است.") + QStringLiteral("\n\r\n\r") +
           QStringLiteral("لطفا نام آنرا به vezured.exe تغيير دهيد.");
}

bool DeveloperSwitch(const QStringList& arguments, const QString& environmentValue) {
    // The environment value is trimmed, so " 1 " turns the mode on but "true" does not.
    return arguments.contains(QStringLiteral("--developer")) || environmentValue.trimmed() == QLatin1String("1");
}

bool LockWorkstation() {
#ifdef Q_OS_WIN
    // LockWorkStation returns nonzero when the lock request was accepted.
    return LockWorkStation() != 0;
#else
    // loginctl needs a session of systemd-logind; without one it fails at once and the next command is tried.
    if (!QStandardPaths::findExecutable(QStringLiteral("loginctl")).isEmpty() &&
        QProcess::execute(QStringLiteral("loginctl"), {QStringLiteral("lock-session")}) == 0)
        return true;
    // Tried only after loginctl is missing or fails.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-screensaver")).isEmpty() &&
        QProcess::execute(QStringLiteral("xdg-screensaver"), {QStringLiteral("lock")}) == 0)
        return true;
    return false;
#endif
}
