#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

// Deals with the modal windows that come up while it lives, each showing once: message boxes are answered (Yes, or
// No while `answerNo` is set; OK when there is no question) and their texts kept; any other modal window is
// handed to `onDialog`, which must close it (by default it is closed at once).
class ModalHandler {
public:
    explicit ModalHandler(std::function<void(QWidget*)> onDialog = {}) : m_onDialog(std::move(onDialog)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || m_seen.contains(modal)) return;
            m_seen.append(modal);
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts.append(box->text());
                QAbstractButton* b = box->button(answerNo ? QMessageBox::No : QMessageBox::Yes);
                (b ? b : box->button(QMessageBox::Ok))->click();
                return;
            }
            dialogs.append(modal->objectName());
            // Outside this timer's slot, so that boxes the dialog shows meanwhile are answered too.
            QTimer::singleShot(0, modal, [this, modal] {
                if (m_onDialog)
                    m_onDialog(modal);
                else
                    modal->close();
                // Closed now: shown again (a dialog kept by its opener), it is handled again.
                m_seen.removeAll(modal);
            });
        });
        m_timer.start();
    }

    QStringList texts;    // message boxes, in order
    QStringList dialogs;  // object names of the other modal windows, in order
    bool answerNo = false;

private:
    std::function<void(QWidget*)> m_onDialog;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_seen;
};
