/*
 * A line edit with two drawn buttons inside it: a cross that empties the text and then emits
 * clearClicked, and a magnifier that emits searchClicked, which F2 and Alt+Down also emit.
 * placeButtons sets the two actions again each time the layout direction changes.
 */
#include "grid/ButtonEdit.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Small drawn icons: the style's own may be missing or look foreign in a shop's desktop theme.
QIcon DrawnIcon(bool search) {
    // Drawn at 32×32 on a transparent pixmap; QIcon scales it down to the size of the action's
    // button.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(70, 70, 70), 3.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    if (search) {
        p.drawEllipse(QRectF(5, 5, 15, 15));
        p.drawLine(QPointF(18, 18), QPointF(27, 27));
    } else {
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
    }
    return QIcon(pixmap);
}

}  // namespace

ButtonEdit::ButtonEdit(QWidget* parent)
    : QLineEdit(parent),
      m_clear(new QAction(DrawnIcon(false), QStringLiteral("پاک کردن"), this)),
      m_search(new QAction(DrawnIcon(true), QStringLiteral("جستجو"), this)) {
    // The text is cleared before the signal, so handlers of clearClicked already read an empty
    // edit.
    connect(m_clear, &QAction::triggered, this, [this] {
        clear();
        emit clearClicked();
    });
    connect(m_search, &QAction::triggered, this, &ButtonEdit::searchClicked);
    placeButtons();
}

void ButtonEdit::placeButtons() {
    // Both actions are taken off before they are added, so each call places them afresh for the
    // current direction.
    removeAction(m_clear);
    removeAction(m_search);
    // Leading is the right edge in a right-to-left edit, the left edge otherwise.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right-to-left: the cross goes to Trailing, which is the left edge. Left-to-right: it goes to
    // Leading, also the left edge. So the cross always sits at the visual left and the magnifier
    // at the right.
    addAction(m_clear, rtl ? QLineEdit::TrailingPosition : QLineEdit::LeadingPosition);
    addAction(m_search, rtl ? QLineEdit::LeadingPosition : QLineEdit::TrailingPosition);
}

void ButtonEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) placeButtons();
}

void ButtonEdit::keyPressEvent(QKeyEvent* event) {
    // These keys only emit searchClicked; the line edit never receives them.
    if (event->key() == Qt::Key_F2 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        emit searchClicked();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
