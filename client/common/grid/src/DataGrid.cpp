#include "grid/DataGrid.h"

#include "common/GridLook.h"
#include "db/Dataset.h"

#include <QApplication>
#include <QDataStream>
#include <QPixmap>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextOption>
#include <QTimer>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kIndicatorWidth = 14;
constexpr int kMarkIndicatorWidth = 34;

void DrawCellFrame(QPainter* p, const QRect& r, const QColor& fill, const QColor& line) {
    p->fillRect(r, fill);
    p->setPen(line);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->drawLine(r.topRight(), r.bottomRight());
}

// A small filled triangle centred in `box`, pointing up, down, left or right.
void DrawTriangle(QPainter* p, const QRect& box, Qt::ArrowType arrow, const QColor& colour) {
    const QPointF c = QRectF(box).center();
    const qreal s = 3.5;
    QPainterPath path;
    switch (arrow) {
    case Qt::UpArrow:
        path.moveTo(c.x() - s, c.y() + s / 2);
        path.lineTo(c.x() + s, c.y() + s / 2);
        path.lineTo(c.x(), c.y() - s / 2 - 1);
        break;
    case Qt::DownArrow:
        path.moveTo(c.x() - s, c.y() - s / 2);
        path.lineTo(c.x() + s, c.y() - s / 2);
        path.lineTo(c.x(), c.y() + s / 2 + 1);
        break;
    case Qt::LeftArrow:
        path.moveTo(c.x() + s / 2, c.y() - s);
        path.lineTo(c.x() + s / 2, c.y() + s);
        path.lineTo(c.x() - s / 2 - 1, c.y());
        break;
    default:
        path.moveTo(c.x() - s / 2, c.y() - s);
        path.lineTo(c.x() - s / 2, c.y() + s);
        path.lineTo(c.x() + s / 2 + 1, c.y());
        break;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, colour);
    p->restore();
}

// Shaping a text (Persian above all) costs more than drawing it, and a grid paints the same titles, row
// numbers, footers and cell texts again on every reset, scroll and repaint: each distinct text is laid out
// once per font, direction and width.
class ShapedTexts {
public:
    // width < 0: one line. Otherwise the text is wrapped at words within `width` and centred in it.
    const QStaticText& get(const QString& text, const QFont& font, Qt::LayoutDirection direction, int width = -1) {
        if (!m_texts || font != m_font || direction != m_direction) {
            m_font = font;
            m_direction = direction;
            m_texts = &shared(font, direction);
        }
        const Key key{text, width};
        auto it = m_texts->constFind(key);
        if (it != m_texts->constEnd()) return *it;
        if (m_texts->size() >= kMaxTexts) m_texts->clear();
        QStaticText shaped(text);
        shaped.setTextFormat(Qt::PlainText);
        QTextOption option(width < 0 ? Qt::Alignment() : Qt::Alignment(Qt::AlignHCenter));
        option.setTextDirection(direction);
        option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WordWrap);
        shaped.setTextOption(option);
        if (width >= 0) shaped.setTextWidth(width);
        shaped.prepare(QTransform(), font);
        return *m_texts->insert(key, shaped);
    }

private:
    static constexpr int kMaxTexts = 20000;
    using Key = std::pair<QString, int>;
    using Texts = QHash<Key, QStaticText>;

    // The texts of one font and direction, shared by every grid of the application (painting happens in
    // the one GUI thread), so that a window opened again, or another grid showing the same names, dates and
    // amounts, does not lay them out again.
    static Texts& shared(const QFont& font, Qt::LayoutDirection direction) {
        static QHash<QString, Texts> all;
        return all[font.key() + QLatin1Char(direction == Qt::RightToLeft ? 'r' : 'l')];
    }

    Texts* m_texts = nullptr;
    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LayoutDirectionAuto;
};

// Draws a shaped text in `area`, centred vertically and placed sideways by `align` (a visual alignment:
// left, right or centre); a text larger than the area is clipped to it.
void DrawShaped(QPainter* p, const QRect& area, const QStaticText& shaped, Qt::Alignment align) {
    const QSizeF size = shaped.size();
    qreal x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() + 1 - size.width();
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - size.width()) / 2;
    const QPointF at(x, area.top() + (area.height() - size.height()) / 2);
    if (size.width() <= area.width() && size.height() <= area.height()) {
        p->drawStaticText(at, shaped);
    } else {
        p->save();
        p->setClipRect(area, Qt::IntersectClip);
        p->drawStaticText(at, shaped);
        p->restore();
    }
}

}  // namespace

// Titles: one or two levels, painted flat in the fixed colour, with the sort marker at the trailing edge.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(DataGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
    }

    bool hasGroups() const {
        if (!model()) return false;
        for (int c = 0; c < count(); ++c)
            if (!model()->headerData(c, Qt::Horizontal, DatasetModel::UpperTitleRole).toString().isEmpty()) return true;
        return false;
    }

    // The grid fixes the titles' height (applyColumnLayout), so the view never uses a measured hint; the
    // default measures the title of every section on each reset and layout.
    QSize sizeHint() const override { return {length(), height()}; }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        if (!rect.isValid() || !model()) return;
        const QColor fixed = palette().color(QPalette::Button);
        const QColor line = fixed.darker(135);
        const QString upper = model()->headerData(logical, Qt::Horizontal, DatasetModel::UpperTitleRole).toString();
        const QString lower = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        QRect lowerRect = rect;
        if (!upper.isEmpty()) {
            const int half = rect.height() / 2;
            lowerRect.setTop(rect.top() + half);
            QRect upperRect(rect.left(), rect.top(), rect.width(), half);
            // The shared cell covers every visible neighbour with the same upper title; each member paints
            // it whole, so partial repaints come out the same.
            for (int step : {-1, 1}) {
                for (int v = visualIndex(logical) + step; v >= 0 && v < count(); v += step) {
                    const int l = logicalIndex(v);
                    if (isSectionHidden(l)) continue;
                    if (model()->headerData(l, Qt::Horizontal, DatasetModel::UpperTitleRole).toString() != upper) break;
                    upperRect = upperRect.united(QRect(sectionViewportPosition(l), rect.top(), sectionSize(l), half));
                }
            }
            p->save();
            p->setClipRect(upperRect);
            DrawCellFrame(p, upperRect, fixed, line);
            p->setPen(palette().color(QPalette::ButtonText));
            const QRect upperText = upperRect.adjusted(3, 1, -3, -1);
            DrawShaped(p, upperText, m_texts.get(upper, p->font(), layoutDirection(), upperText.width()),
                       Qt::AlignLeft);
            p->restore();
        }
        DrawCellFrame(p, lowerRect, fixed, line);
        p->setPen(palette().color(QPalette::ButtonText));
        const DataGrid::SortMarker marker = m_grid->sortMarker(logical);
        QRect textRect = lowerRect.adjusted(3, 1, -3, -1);
        if (marker != DataGrid::SortMarker::None) {
            // Trailing edge: the left side in a right-to-left grid.
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            QRect box(rtl ? lowerRect.left() + 2 : lowerRect.right() - 11, lowerRect.top(), 10, lowerRect.height());
            DrawTriangle(p, box, marker == DataGrid::SortMarker::Up ? Qt::UpArrow : Qt::DownArrow, QColor(60, 60, 60));
            textRect = rtl ? textRect.adjusted(10, 0, 0, 0) : textRect.adjusted(0, 0, -10, 0);
        }
        DrawShaped(p, textRect, m_texts.get(lower, p->font(), layoutDirection(), textRect.width()), Qt::AlignLeft);
    }

private:
    DataGrid* m_grid;
    mutable ShapedTexts m_texts;
};

// The row indicator: the current row's arrow and, in the multi-select mode, each row's mark check box.
class GridIndicator : public QHeaderView {
public:
    explicit GridIndicator(DataGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    // The width is fixed (updateIndicatorWidth); the default hint lays out the number of up to 200 rows on
    // each reset and layout, the dearest part of reading a list into the grid.
    QSize sizeHint() const override { return {minimumWidth(), length()}; }

protected:
    // In the multi-select mode a click on the indicator ticks the row and does nothing else.
    void mousePressEvent(QMouseEvent* event) override {
        const int row = logicalIndexAt(event->position().toPoint());
        if (m_grid->marksEnabled() && row >= 0 && event->button() == Qt::LeftButton) {
            m_grid->gridModel()->setMarked(row, !m_grid->gridModel()->isMarked(row));
            event->accept();
            return;
        }
        QHeaderView::mousePressEvent(event);
    }

    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        const QColor fixed = palette().color(QPalette::Button);
        DrawCellFrame(p, rect, fixed, fixed.darker(135));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        if (m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == logical) {
            const QRect box(rtl ? rect.left() + 1 : rect.right() - 11, rect.top(), 10, rect.height());
            DrawTriangle(p, box, rtl ? Qt::LeftArrow : Qt::RightArrow, QColor(40, 40, 40));
        }
        if (m_grid->marksEnabled()) {
            QStyleOptionButton opt;
            opt.initFrom(this);
            const int side = std::min(rect.height() - 4, 14);
            opt.rect = QRect(rtl ? rect.right() - side - 3 : rect.left() + 3, rect.center().y() - side / 2, side, side);
            opt.state =
                QStyle::State_Enabled | (m_grid->gridModel()->isMarked(logical) ? QStyle::State_On : QStyle::State_Off);
            style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, p, this);
        }
        if (m_grid->rowNumbers()) {
            // Between the current-row arrow and, with marks on, the check box.
            const int box = m_grid->marksEnabled() ? 20 : 3;
            const QRect text = rtl ? rect.adjusted(12, 0, -box, 0) : rect.adjusted(box, 0, -12, 0);
            p->setPen(palette().color(QPalette::ButtonText));
            DrawShaped(p, text, m_texts.get(QString::number(logical + 1), p->font(), Qt::LeftToRight),
                       Qt::AlignHCenter);
        }
    }

private:
    DataGrid* m_grid;
    mutable ShapedTexts m_texts;
};

// The footer row: one cell per visible column, placed under the rows and moved with the titles.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid) {}
    QColor colour = GridLookStyle(0).footer;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour);
        const QColor line = colour.darker(130);
        p.setPen(line);
        p.drawLine(rect().topLeft(), rect().topRight());
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const DatasetModel* model = m_grid->gridModel();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (m_grid->isColumnHidden(c)) continue;
            const QRect cell = m_grid->footerCellRect(c).translated(-pos());
            if (!cell.intersects(rect())) continue;
            p.setPen(line);
            p.drawLine(cell.topLeft(), cell.bottomLeft());
            p.drawLine(cell.topRight(), cell.bottomRight());
            const QString text = model->footerText(c);
            if (text.isEmpty()) continue;
            p.setPen(palette().color(QPalette::WindowText));
            // Aligned like the numbers above them: at the trailing edge, the left one in a right-to-left grid.
            DrawShaped(&p, cell.adjusted(3, 0, -3, 0), m_texts.get(text, bold, layoutDirection()),
                       QStyle::visualAlignment(layoutDirection(), Qt::AlignTrailing));
        }
    }

private:
    DataGrid* m_grid;
    ShapedTexts m_texts;
};

namespace {

// Cells are painted straight with the painter: a list grid shows plain one-line texts, and going through the
// style's item drawing (option set-up, panel, elision layout) for every cell costs several times as much.
// Check-box columns get the box centred, read-only.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant background = index.data(Qt::BackgroundRole);
        if (selected)
            p->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        else if (background.isValid())
            p->fillRect(option.rect, background.value<QColor>());
        const QWidget* w = option.widget;
        const QVariant check = index.data(Qt::CheckStateRole);
        if (check.isValid()) {
            QStyleOptionViewItem box = option;
            const int side = std::min(option.rect.height() - 4, 14);
            box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
            box.state = QStyle::State_Enabled | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, w);
            return;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) return;
        const Qt::Alignment align =
            QStyle::visualAlignment(option.direction, Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
        const QVariant foreground = selected ? QVariant() : index.data(Qt::ForegroundRole);
        p->setPen(foreground.isValid() ? foreground.value<QColor>()
                                       : option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        DrawShaped(p, option.rect.adjusted(4, 0, -4, 0), m_texts.get(text, option.font, option.direction), align);
    }

private:
    mutable ShapedTexts m_texts;
};

// Keeps the last painting of a scroll bar and shows it again while nothing the bar shows has changed.
// The style paints a bar's groove with a gradient as long as the bar, and the raster engine hands a fill of
// that many lines (a vertical bar's height) to its thread pool and waits for it: on a busy machine a grid's
// repaint spent more time on its scroll bar than on its cells. While the mouse is over the bar or holds it,
// or the bar is disabled, the bar paints itself.
class ScrollBarPaintCache : public QObject {
public:
    explicit ScrollBarPaintCache(QScrollBar* bar) : QObject(bar), m_bar(bar) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (!m_bar->isEnabled() || m_bar->underMouse() || m_bar->isSliderDown() ||
            QApplication::mouseButtons() != Qt::NoButton ||
            m_bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, m_bar)) {
            m_key.clear();
            return false;
        }
        const QByteArray key = stateKey();
        if (key != m_key) {
            const qreal ratio = m_bar->devicePixelRatioF();
            m_pixmap = QPixmap(m_bar->size() * ratio);
            m_pixmap.setDevicePixelRatio(ratio);
            // Over the colour the bar stands on, so that the gradients blend as they do on the screen.
            m_pixmap.fill(m_bar->palette().color(QPalette::Window));
            // What the bar's own paint event draws when no part of it is pressed or under the mouse.
            QStyleOptionSlider option;
            (m_bar->*&OptionOf::initStyleOption)(&option);
            option.subControls = QStyle::SC_All;
            option.activeSubControls = QStyle::SC_None;
            QPainter p(&m_pixmap);
            p.setPen(QPen(m_bar->palette().brush(m_bar->foregroundRole()), 1));
            p.setBackground(m_bar->palette().brush(m_bar->backgroundRole()));
            p.setFont(m_bar->font());
            m_bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, m_bar);
            m_key = key;
        }
        QPainter p(m_bar);
        p.drawPixmap(0, 0, m_pixmap);
        return true;
    }

private:
    // Reaches the bar's own description of itself for the style.
    struct OptionOf : QScrollBar {
        using QScrollBar::initStyleOption;
    };

    // Everything a scroll bar's painting depends on that can be read from outside it.
    QByteArray stateKey() const {
        const QScrollBar* b = m_bar;
        QByteArray key;
        QDataStream out(&key, QIODevice::WriteOnly);
        out << b->size() << b->devicePixelRatioF() << b->minimum() << b->maximum() << b->value() << b->sliderPosition()
            << b->pageStep() << b->singleStep() << int(b->orientation()) << b->invertedAppearance() << b->isEnabled()
            << b->hasFocus() << b->isActiveWindow() << int(b->layoutDirection()) << b->palette().cacheKey()
            << quintptr(b->style()) << b->font().key();
        return key;
    }

    QScrollBar* m_bar;
    QPixmap m_pixmap;
    QByteArray m_key;
};

}  // namespace

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent),
      m_model(new DatasetModel(this)),
      m_header(new GridHeader(this)),
      m_indicator(new GridIndicator(this)),
      m_footer(new GridFooter(this)),
      m_loading(new QLabel(this)),
      m_loadingDelay(new QTimer(this)) {
    setLayoutDirection(Qt::RightToLeft);
    setHorizontalHeader(m_header);
    setVerticalHeader(m_indicator);
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const int rowHeight = fontMetrics().height() + 6;
    m_indicator->setDefaultSectionSize(rowHeight);
    m_indicator->setMinimumSectionSize(rowHeight);
    m_indicator->setFixedWidth(kIndicatorWidth);

    m_loading->setText(loadingText());
    m_loading->setAlignment(Qt::AlignCenter);
    m_loading->setFrameShape(QFrame::Box);
    m_loading->setAutoFillBackground(true);
    m_loading->setMargin(10);
    m_loading->hide();
    m_loadingDelay->setSingleShot(true);
    m_loadingDelay->setInterval(loadingDelayMs());
    connect(m_loadingDelay, &QTimer::timeout, this, &DataGrid::showLoadingNote);

    setGridStyle(0);
    // The lines between cells are drawn by paintGridLines; the table keeps its one-pixel grid in its geometry.
    QTableView::setGridStyle(Qt::NoPen);
    new ScrollBarPaintCache(verticalScrollBar());  // a horizontal bar is too low for the thread pool

    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!m_applyingLayout && size > 0 && column < m_widths.size()) m_widths[column] = size;
        m_footer->update();
    });
    connect(m_header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &DatasetModel::reloaded, this, [this] {
        updateIndicatorWidth();
        applyColumnLayout();
        followDatasetRow();
        m_footer->update();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                m_indicator->viewport()->update();
                if (m_syncing || !current.isValid() || current.row() == previous.row()) return;
                // The row showing the edit buffer is already the dataset's; leaving it posts the edit, and a
                // post that fails keeps the grid on it.
                if (current.row() == m_model->editRow() || m_model->isMovingEditRow()) return;
                if (Dataset* ds = dataset(); ds && ds->isOpen()) {
                    try {
                        ds->moveTo(m_model->datasetRow(current.row()));
                    } catch (const DbError&) {
                        QTimer::singleShot(0, this, &DataGrid::followDatasetRow);
                    }
                }
            });
    connect(m_model, &DatasetModel::editRowChanged, this, &DataGrid::followDatasetRow);
    // A cancelled insert takes its row away: the dataset keeps its row, the grid returns to it.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::followDatasetRow);
}

DataGrid::~DataGrid() = default;

QString DataGrid::loadingText() { return QStringLiteral("... خواهشمند است شکيبا باشيد"); }

void DataGrid::setDataset(Dataset* dataset) {
    if (Dataset* old = m_model->dataset()) disconnect(old, nullptr, this, nullptr);
    m_model->setDataset(dataset);
    if (dataset) connect(dataset, &Dataset::afterScroll, this, &DataGrid::followDatasetRow);
}

Dataset* DataGrid::dataset() const { return m_model->dataset(); }

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    m_markers = QList<SortMarker>(columns.size(), SortMarker::None);
    m_widths.clear();
    for (const GridColumn& c : columns) m_widths.append(c.width);
    m_model->setColumns(columns);
    applyColumnLayout();
}

void DataGrid::applyColumnLayout() {
    const auto& columns = m_model->columns();
    if (m_markers.size() != columns.size()) m_markers = QList<SortMarker>(columns.size(), SortMarker::None);
    // A reload resets the title sections; widths the user dragged survive it.
    m_applyingLayout = true;
    for (int c = 0; c < columns.size(); ++c) {
        setColumnHidden(c, !columns[c].visible);
        setColumnWidth(c, m_widths.value(c, columns[c].width));
    }
    m_applyingLayout = false;
    const int line = fontMetrics().height();
    m_header->setFixedHeight(m_header->hasGroups() ? 3 * line + 12 : 2 * line + 8);
    updateGeometries();
}

void DataGrid::setGridStyle(int style) {
    SetGridLook(this, style);
    const GridLook look = GridLookStyle(style);
    m_footer->colour = look.footer;
    QPalette p = m_loading->palette();
    p.setColor(QPalette::Window, look.footer.lighter(115));
    m_loading->setPalette(p);
    m_footer->update();
}

int DataGrid::columnIndexOfField(const QString& fieldName) const {
    QStringList fields;
    for (const GridColumn& c : m_model->columns()) fields.append(c.field);
    return GridColumnIndex(fields, fieldName);
}

void DataGrid::setColumnPickList(int column, const QStringList& titles, const QVariantList& keys, int) {
    // The grid shows pick lists read-only, so the drop-down size has nothing to size.
    m_model->setPickList(column, titles, keys);
}

DataGrid::SortMarker DataGrid::sortMarker(int column) const { return m_markers.value(column, SortMarker::None); }

void DataGrid::setSortMarker(int column, SortMarker marker) {
    for (int c = 0; c < m_markers.size(); ++c) m_markers[c] = c == column ? marker : SortMarker::None;
    m_header->viewport()->update();
}

void DataGrid::onTitleClicked(int column) {
    if (column < 0 || column >= m_model->columnCount()) return;
    const SortMarker next = sortMarker(column) == SortMarker::Up ? SortMarker::Down : SortMarker::Up;
    setSortMarker(column, next);
    if (m_localSort) {
        m_model->sortRows(column, next == SortMarker::Down);
        // To the first row of the new order; the dataset follows.
        if (m_model->rowCount() > 0) {
            Dataset* ds = dataset();
            if (ds && ds->isOpen()) ds->moveTo(m_model->datasetRow(0));
            followDatasetRow();
        }
    }
    emit titleClicked(column, m_model->column(column).field, next == SortMarker::Down);
}

void DataGrid::setLoading(bool loading) {
    m_isLoading = loading;
    if (!loading) {
        m_loadingDelay->stop();
        m_loading->hide();
    } else if (m_loadingDelay->interval() <= 0) {
        m_loadingDelay->stop();
        showLoadingNote();
    } else {
        // Fired from the request's wait, which runs timers while it blocks the window.
        m_loadingDelay->start();
    }
}

void DataGrid::showLoadingNote() {
    if (!m_isLoading) return;
    m_loading->adjustSize();
    const QRect vg = viewport()->geometry();
    m_loading->move(vg.center() - QPoint(m_loading->width() / 2, m_loading->height() / 2));
    m_loading->show();
    m_loading->raise();
    // The read that follows (or is running) blocks this thread: paint the note now.
    if (isVisible()) m_loading->repaint();
}

bool DataGrid::isLoading() const { return m_isLoading; }

int DataGrid::loadingDelayMs() { return 250; }

void DataGrid::setLoadingDelay(int ms) { m_loadingDelay->setInterval(std::max(0, ms)); }

void DataGrid::setMarksEnabled(bool enabled) {
    if (!enabled) m_model->clearMarks();
    if (enabled == m_marksEnabled) return;
    m_marksEnabled = enabled;
    updateIndicatorWidth();
}

void DataGrid::setRowNumbers(bool on) {
    if (on == m_rowNumbers) return;
    m_rowNumbers = on;
    updateIndicatorWidth();
}

void DataGrid::updateIndicatorWidth() {
    int width = m_marksEnabled ? kMarkIndicatorWidth : kIndicatorWidth;
    if (m_rowNumbers) {
        // An empty list keeps the width of the last numbers: a re-read closes and opens the dataset, and
        // narrowing the indicator in between would lay the grid out twice for nothing.
        if (m_model->rowCount() > 0 || m_numberDigits == 0)
            m_numberDigits = int(QString::number(std::max(1, m_model->rowCount())).size());
        width += fontMetrics().horizontalAdvance(QString(m_numberDigits, u'9')) + 6;
    }
    if (m_indicator->width() != width || m_indicator->minimumWidth() != width) m_indicator->setFixedWidth(width);
    m_indicator->viewport()->update();
    updateGeometries();
}

void DataGrid::setLocalSort(bool on) {
    if (on == m_localSort) return;
    m_localSort = on;
    if (!on) {
        m_model->clearSort();
        setSortMarker(-1, SortMarker::None);
    }
}

void DataGrid::setFooterVisible(bool visible) {
    m_footerVisible = visible;
    updateGeometries();
}

bool DataGrid::hasFooter() const {
    for (const GridColumn& c : m_model->columns())
        if (c.footer != FooterKind::None) return true;
    return false;
}

QRect DataGrid::footerCellRect(int column) const {
    const QRect vg = viewport()->geometry();
    return QRect(vg.left() + m_header->sectionViewportPosition(column), m_footer->y(), m_header->sectionSize(column),
                 m_footer->height());
}

void DataGrid::updateGeometries() {
    QTableView::updateGeometries();
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
    const int footerHeight = (m_footerVisible && hasFooter()) ? fontMetrics().height() + 8 : 0;
    QMargins margins = viewportMargins();
    if (margins.bottom() != footerHeight) {
        margins.setBottom(footerHeight);
        setViewportMargins(margins);
    }
    const QRect vg = viewport()->geometry();
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), footerHeight);
    m_footer->setVisible(footerHeight > 0);
    m_footer->update();
    inside = false;
}

void DataGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (showGrid() && QTableView::gridStyle() == Qt::NoPen) paintGridLines(event->region());
}

// The table draws the lines between cells with a one-pixel pen, which the raster engine lays down one
// pixel at a time: a third of a grid's paint. These are the same pixels, at the same places (the last
// pixel of each row, the last pixel of each column on its trailing side), as filled rectangles.
void DataGrid::paintGridLines(const QRegion& region) {
    const QHeaderView* h = horizontalHeader();
    const QHeaderView* v = verticalHeader();
    if (h->count() == 0 || v->count() == 0 || !itemDelegate()) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor colour =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool rtl = isRightToLeft();
    const int lastX = h->length() - h->offset() - (rtl ? 0 : 1);
    const int lastY = v->length() - v->offset() - 1;
    const bool drawWhenHidden = style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, this);
    QPainter p(viewport());
    for (QRect dirty : region) {
        dirty.setBottom(std::min(dirty.bottom(), lastY));
        if (rtl)
            dirty.setLeft(std::max(dirty.left(), viewport()->width() - lastX));
        else
            dirty.setRight(std::min(dirty.right(), lastX));
        if (!dirty.isValid()) continue;
        int left = h->visualIndexAt(dirty.left());
        int right = h->visualIndexAt(dirty.right());
        if (rtl) std::swap(left, right);
        if (left == -1) left = 0;
        if (right == -1) right = h->count() - 1;
        int bottom = v->visualIndexAt(dirty.bottom());
        if (bottom == -1) bottom = v->count() - 1;
        int top = 0;
        if (alternatingRowColors() && v->sectionsHidden()) {
            // The table starts here when it alternates colours over hidden rows; the lines follow it.
            for (int y = 0; ((y += v->sectionSize(top)) <= v->offset()) && top < bottom; ++top) {
            }
        } else {
            top = v->visualIndexAt(dirty.top());
        }
        if (top == -1 || top > bottom) continue;
        while (bottom >= 0 && v->isSectionHidden(v->logicalIndex(bottom))) --bottom;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = v->logicalIndex(visual);
            if (v->isSectionHidden(row)) continue;
            p.fillRect(QRect(dirty.left(), rowViewportPosition(row) + rowHeight(row) - 1, dirty.width(), 1), colour);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = h->logicalIndex(visual);
            if (h->isSectionHidden(column)) continue;
            int x = columnViewportPosition(column);
            if (!rtl) x += columnWidth(column) - 1;
            p.fillRect(QRect(x, dirty.top(), 1, dirty.height()), colour);
        }
        if (drawWhenHidden && h->isHidden()) {
            const int row = v->logicalIndex(top);
            if (!v->isSectionHidden(row) && rowViewportPosition(row) == dirty.top())
                p.fillRect(QRect(dirty.left(), dirty.top(), dirty.width(), 1), colour);
        }
        if (drawWhenHidden && v->isHidden()) {
            const int column = h->logicalIndex(left);
            if (!h->isSectionHidden(column)) {
                int x = columnViewportPosition(column);
                if (rtl) x += columnWidth(left) - 1;
                if ((!rtl && x == dirty.left()) || (rtl && x == dirty.right()))
                    p.fillRect(QRect(x, dirty.top(), 1, dirty.height()), colour);
            }
        }
    }
}

void DataGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0) m_footer->update();
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    if (m_marksEnabled && event->key() == Qt::Key_Space && currentIndex().isValid()) {
        const int row = currentIndex().row();
        m_model->setMarked(row, !m_model->isMarked(row));
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::followDatasetRow() {
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen()) return;
    const int row = m_model->editRow() >= 0 ? m_model->editRow() : m_model->viewRow(ds->recNo());
    if (row < 0 || row >= m_model->rowCount()) return;
    if (currentIndex().row() == row) return;
    m_syncing = true;
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    while (column < m_model->columnCount() && isColumnHidden(column)) ++column;
    setCurrentIndex(m_model->index(row, std::min(column, m_model->columnCount() - 1)));
    scrollTo(currentIndex());
    m_syncing = false;
}
