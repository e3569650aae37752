#pragma once
// Driving modal windows from a test: the action runs, from the event loop, on the next modal window that
// matches (polled every 20 ms, given up after 10 s).

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>

template <class W>
void WhenModal(std::function<void(W*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, act] {
        W* w = qobject_cast<W*>(QApplication::activeModalWidget());
        // Acts once the dialog is shown and active, so its first focus has been given.
        if (w && w->isVisible() && (w->isActiveWindow() || deadline.hasExpired())) {
            timer->stop();
            timer->deleteLater();
            act(w);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Answers the next message box with OK and keeps its text.
inline void AnswerMessage(QString* text) {
    WhenModal<QMessageBox>([text](QMessageBox* box) {
        *text = box->text();
        box->accept();
    });
}

#include <QKeyEvent>

// Types a text into an editor as key presses (any script: QTest::keyClicks knows ASCII only).
inline void TypeText(QWidget* editor, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &release);
    }
}
