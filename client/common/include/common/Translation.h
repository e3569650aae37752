#pragma once

#include <QString>
#include <QStringList>

// Qt's own texts (standard buttons, file dialogs, the edits' context menus) in Persian. Qt's catalogue
// "qtbase_fa.qm" is looked for in the folder "translations" beside the program (a Windows installation brings
// it there), then in Qt's own translations folder (Debian: /usr/share/qt6/translations, package
// qt6-translations-l10n). Shortcut key names stay as printed on the keys ("Ctrl+Del"). Returns false, and leaves Qt's
// English texts, when no catalogue could be loaded.
bool InstallQtPersian();

// The folders InstallQtPersian looks in, in order.
QStringList QtTranslationFolders();
