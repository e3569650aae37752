/*
 * Checks the start-up rules. The executable name is accepted in any letter case but only as the
 * exact name, with ".exe" required on Windows and refused elsewhere. The wrong-name message keeps
 * the name as it was found. Developer mode comes only from the exact "--developer" argument or a
 * second value of "1".
 */
#include "Startup.h"

#include <gtest/gtest.h>

TEST(StartupTest, ExecutableNameIsCheckedWithoutRegardToCase) {
#ifdef Q_OS_WIN
    // Near misses must fail: a copy suffix, a missing or extra extension, and an extra word joined
    // to the name.
    const QStringList good{QStringLiteral("vezured.exe"), QStringLiteral("VezuRed.EXE"), QStringLiteral("VEZURED.EXE")};
    const QStringList bad{QStringLiteral("taluapp (2).exe"), QStringLiteral("vezured"), QStringLiteral("vezured2.exe")};
#else
    const QStringList good{QStringLiteral("vezured"), QStringLiteral("VezuRed"), QStringLiteral("VEZURED")};
    const QStringList bad{QStringLiteral("taluapp (2)"), QStringLiteral("vezured.exe"), QStringLiteral("vezured-old")};
#endif
    for (const QString& n : good) EXPECT_TRUE(ExecutableNameAccepted(n)) << n.toStdString();
    for (const QString& n : bad) EXPECT_FALSE(ExecutableNameAccepted(n)) << n.toStdString();
    // The name as found, not upper-cased, then line feed and carriage return twice.
    EXPECT_EQ(
        WrongExecutableMessage(QStringLiteral("taluapp (2).exe")),
        QStringLiteral("نام فايل اجرايي شما taluapp (2).exe است.\n\r\n\rلطفا نام آنرا به vezured.exe تغيير دهيد."));
}

TEST(StartupTest, DeveloperModeOnlyFromAnExplicitSwitch) {
    EXPECT_TRUE(DeveloperSwitch({QStringLiteral("vezured"), QStringLiteral("--developer")}, QString()));
    EXPECT_TRUE(DeveloperSwitch({QStringLiteral("vezured")}, QStringLiteral("1")));
    EXPECT_FALSE(DeveloperSwitch({QStringLiteral("vezured")}, QString()));
    EXPECT_FALSE(DeveloperSwitch({QStringLiteral("vezured")}, QStringLiteral("0")));
    // A longer switch name and any value other than "1" (here "yes") both leave developer mode
    // off.
    EXPECT_FALSE(DeveloperSwitch({QStringLiteral("vezured"), QStringLiteral("--developers")}, QStringLiteral("yes")));
}
