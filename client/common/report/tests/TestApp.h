#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// The test process's application. Never destroyed: tearing a QApplication down among the other statics at
// exit crashes in Qt's input device registry once widgets were shown.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "report_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Runs `act` on the active modal window each time one shows, until it answers true (it has handled it).
inline std::unique_ptr<QTimer> WhenModal(std::function<bool(QWidget*)> act) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(20);
    QObject::connect(timer.get(), &QTimer::timeout, [act, t = timer.get()] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && act(w)) t->stop();
    });
    timer->start();
    return timer;
}

// Closes the next message box with `button` and hands back its text.
inline std::unique_ptr<QTimer> AnswerBox(QString& text, QMessageBox::StandardButton button = QMessageBox::Ok) {
    return WhenModal([&text, button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return false;
        text = box->text();
        box->button(button)->click();
        return true;
    });
}
