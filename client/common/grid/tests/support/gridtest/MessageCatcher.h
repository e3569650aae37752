#pragma once
// Answers every message box that comes up while it lives and keeps their texts: questions with Yes (or No when
// asked to), information boxes with OK. For tests of windows whose commands ask and report.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace gridtest {

class MessageCatcher {
public:
    explicit MessageCatcher(bool answerYes = true) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answerYes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || m_answered.contains(box)) return;
            // A box closes on the next turn of its event loop: answer it once.
            m_answered.append(box);
            texts.append(box->text());
            QAbstractButton* b = box->button(answerYes ? QMessageBox::Yes : QMessageBox::No);
            (b ? b : box->button(QMessageBox::Ok))->click();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_answered;
};

}  // namespace gridtest
