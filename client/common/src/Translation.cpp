#include "common/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QStringList QtTranslationFolders() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

namespace {

// Key names as printed on the keys ("Ctrl+Del", not the catalogue's Persian words for Ctrl and Del): asked
// before Qt's catalogue, it answers every text of the shortcut context with the text itself.
class LatinKeyNames : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        return qstrcmp(context, "QShortcut") == 0 ? QString::fromLatin1(sourceText) : QString();
    }
};

}  // namespace

bool InstallQtPersian() {
    static QTranslator* installed = nullptr;
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : QtTranslationFolders()) {
        if (translator->load(QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("qtbase"), QStringLiteral("_"),
                             folder) &&
            QCoreApplication::installTranslator(translator)) {
            installed = translator;
            // Installed last, asked first.
            QCoreApplication::installTranslator(new LatinKeyNames(QCoreApplication::instance()));
            return true;
        }
    }
    delete translator;
    return false;
}
