/*
 * A bar of seven tool buttons that drives a Dataset. A bit mask, formVal, picks which buttons are
 * visible. The dataset's open, close, scroll, post, delete, refresh and state signals decide which
 * buttons are enabled. A click runs either an action set by the window or the matching default
 * dataset call. The bar keeps no record state of its own; after every click it reads the dataset's
 * state again.
 */
#include "grid/RecordNavigator.h"

#include "db/Dataset.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace {

struct ButtonInfo {
    const char* name;
    const char* caption;
    QStyle::StandardPixmap icon;
};

// In bar order, from the leading (right) edge.
constexpr std::array<ButtonInfo, RecordNavigator::ButtonCount> kButtons = {{
    {"navExit", "خروج", QStyle::SP_DialogCloseButton},
    {"navInsert", "جدید", QStyle::SP_FileIcon},
    {"navDelete", "حذف", QStyle::SP_TrashIcon},
    {"navPost", "ذخیره", QStyle::SP_DialogApplyButton},
    {"navCancel", "انصراف", QStyle::SP_DialogCancelButton},
    {"navRefresh", "بازخوانی", QStyle::SP_BrowserReload},
    {"navEdit", "ویرایش", QStyle::SP_FileDialogDetailedView},
}};

}  // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int b = 0; b < ButtonCount; ++b) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(kButtons[b].name));
        button->setText(QString::fromUtf8(kButtons[b].caption));
        button->setToolTip(button->text());
        button->setIcon(style()->standardIcon(kButtons[b].icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        // Buttons take no focus, so clicking one leaves focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, b] { click(Button(b)); });
        layout->addWidget(button);
        m_buttons[b] = button;
    }
    layout->addStretch(1);
    // Mask 7 shows Exit, Insert, Delete, Post, Cancel and Refresh; Edit needs bit 8.
    setFormVal(7);
}

void RecordNavigator::setDataset(Dataset* dataset) {
    // The old dataset is disconnected first so its signals no longer drive these buttons.
    if (m_ds) disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataset;
    if (m_ds) {
        for (auto signal : {&Dataset::afterOpen, &Dataset::afterClose, &Dataset::afterScroll, &Dataset::afterPost,
                            &Dataset::afterDelete, &Dataset::afterRefresh})
            connect(m_ds, signal, this, &RecordNavigator::updateButtons);
        connect(m_ds, &Dataset::stateChanged, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

// An action replaces the default dataset call; an empty function brings the default back.
void RecordNavigator::setAction(Button button, std::function<void()> action) { m_actions[button] = std::move(action); }

// Bits: 1 is Insert, 2 Delete, 4 Post, 8 Edit; Cancel and Refresh come with 2 or 4, and Exit
// always shows. Mask 5 shows Exit, Insert, Post, Cancel and Refresh.
bool RecordNavigator::isVisibleFor(Button button, int formVal) {
    const bool del = formVal & 2, post = formVal & 4;
    switch (button) {
    case Exit:
        return true;
    case Insert:
        return formVal & 1;
    case Delete:
        return del;
    case Post:
        return post;
    case Edit:
        return formVal & 8;
    case Cancel:
    case Refresh:
        return post || del;
    }
    return false;
}

void RecordNavigator::setFormVal(int formVal) {
    m_formVal = formVal;
    for (int b = 0; b < ButtonCount; ++b) m_buttons[b]->setVisible(isVisibleFor(Button(b), formVal));
}

// Any open state other than Browse counts as editing. Delete and Edit also need a record, and m_ds
// is only dereferenced once browsing proves it non-null.
void RecordNavigator::updateButtons() {
    const bool open = m_ds && m_ds->isOpen();
    const bool browsing = open && m_ds->state() == Dataset::State::Browse;
    const bool editing = open && !browsing;
    m_buttons[Insert]->setEnabled(browsing);
    m_buttons[Delete]->setEnabled(browsing && !m_ds->isEmpty());
    m_buttons[Edit]->setEnabled(browsing && !m_ds->isEmpty());
    m_buttons[Refresh]->setEnabled(browsing);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Exit]->setEnabled(true);
}

void RecordNavigator::click(Button button) {
    // isVisible() is false while the bar itself is hidden, so the mask also decides and a click
    // from code still runs; Exit runs even when disabled.
    if (!m_buttons[button]->isVisible() && !isVisibleFor(button, m_formVal)) return;
    if (button != Exit && !m_buttons[button]->isEnabled()) return;
    if (m_actions[button])
        m_actions[button]();
    else
        runDefault(button);
    updateButtons();
}

void RecordNavigator::runDefault(Button button) {
    if (button == Exit) {
        // Exit closes the top-level window unless the bar is itself that window, then reports the
        // request.
        if (QWidget* w = window(); w && w != this) w->close();
        emit exitRequested();
        return;
    }
    if (!m_ds) return;
    try {
        switch (button) {
        case Insert:
            m_ds->append();
            break;
        case Delete:
            m_ds->deleteRecord();
            break;
        case Post:
            m_ds->post();
            break;
        case Cancel:
            m_ds->cancel();
            break;
        case Refresh:
            m_ds->refresh();
            break;
        case Edit:
            m_ds->edit();
            break;
        default:
            break;
        }
    } catch (const DbError&) {
        // The default actions fail quietly; a window that reports failures replaces the action.
    }
}
