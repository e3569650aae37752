/*
 * Builds a frameless, always-on-top wait box: an information icon, the message label and a reload
 * icon above a black strip. showWait fills the label through WaitMessageText, sizes and places the
 * box, shows it and starts a half-second timer that alternates the label's colour. Hiding the box
 * in any way, including a click on it, stops the timer.
 */
#include "dialogs/ShowMessageForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

QString WaitMessageText(const QString& message) {
    // With no message, a fixed notice is shown; a caller's message is followed by the same closing
    // line instead.
    if (message.isEmpty()) return QStringLiteral("سامانه در حال بارگذاری است\n\r\n\rلطفا شکیبا باشید");
    return message + QStringLiteral("\n\r") + QStringLiteral("\n\r") + QStringLiteral("لطفا شکیبا باشید");
}

ShowMessageForm::ShowMessageForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("در حال فراخوانی اطلاعات است"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("ShowMessageForm { background: white; border: 1px solid #1d3f6b; }"));

    lMessage = new QLabel;
    lMessage->setAlignment(Qt::AlignCenter);
    lMessage->setWordWrap(true);
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic")});
    f.setPixelSize(13);
    lMessage->setFont(f);
    lMessage->setStyleSheet(QStringLiteral("color: blue"));
    lMessage->setMinimumSize(320, 90);

    auto picture = [this](QStyle::StandardPixmap which) {
        auto* l = new QLabel;
        l->setPixmap(style()->standardIcon(which).pixmap(40, 40));
        return l;
    };
    auto* client = new QWidget;
    client->setStyleSheet(QStringLiteral("background: white"));
    auto* row = new QHBoxLayout(client);
    row->addWidget(picture(QStyle::SP_MessageBoxInformation));
    row->addWidget(lMessage, 1);
    row->addWidget(picture(QStyle::SP_BrowserReload));

    auto* strip = new QLabel(QStringLiteral("سامانه فروش تالو"));
    strip->setAlignment(Qt::AlignCenter);
    strip->setStyleSheet(QStringLiteral("background: black; color: white; padding: 3px"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(client, 1);
    layout->addWidget(strip);

    m_blink = new QTimer(this);
    m_blink->setInterval(500);
    // Each tick flips m_alternate and swaps the colour, so the text changes colour every 500 ms
    // while the box is up.
    connect(m_blink, &QTimer::timeout, this, [this] {
        m_alternate = !m_alternate;
        lMessage->setStyleSheet(m_alternate ? QStringLiteral("color: fuchsia") : QStringLiteral("color: blue"));
    });
}

void ShowMessageForm::showWait() {
    lMessage->setText(WaitMessageText(csMesage));
    // Cleared so that the next showWait without a new message shows the default text.
    csMesage.clear();
    // Sized before moving, so the centring below uses the new width.
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        // Centred across the available area: left 0, width 1920 and a 360-wide box give x 780, and
        // y is 50 below the top.
        move(g.left() + (g.width() - width()) / 2, g.top() + 50);
    }
    show();
    raise();
    m_blink->start();
    // Paints the box before the caller's loading blocks the event loop; user input stays queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A click dismisses the box early; hideEvent then stops the blinking.
void ShowMessageForm::mousePressEvent(QMouseEvent*) { hide(); }

void ShowMessageForm::hideEvent(QHideEvent* event) {
    m_blink->stop();
    QWidget::hideEvent(event);
}
