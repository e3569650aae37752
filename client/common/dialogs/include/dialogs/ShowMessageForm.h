#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The wait window's text for a caller's message (empty: the default loading text).
QString WaitMessageText(const QString& message);

// TShowMessageForm: the wait window shown while a list loads. One instance lives for the whole run: set
// csMesage, call showWait(), load, hide().
class ShowMessageForm : public QWidget {
    Q_OBJECT
public:
    explicit ShowMessageForm(QWidget* parent = nullptr);

    QString csMesage;
    QLabel* lMessage;

    // Shows the window 50 pixels below the top of the screen with csMesage (which is then cleared) and paints
    // it at once.
    void showWait();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_blink;
    bool m_alternate = false;
};
