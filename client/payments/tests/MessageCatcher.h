#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// Answers every message box that comes up while it lives (Yes, else OK) and keeps their texts.
class MessageCatcher {
public:
    MessageCatcher() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || m_answered.contains(box)) return;
            // A box closes on the next turn of its event loop: answer it once.
            m_answered.append(box);
            texts.append(box->text());
            QAbstractButton* b = box->button(QMessageBox::Yes);
            (b ? b : box->button(QMessageBox::Ok))->click();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_answered;
};
