#pragma once

#include <QWidget>

#include <array>
#include <functional>

class Dataset;
class QToolButton;

// The record navigator bar above an editable grid: Exit, Insert, Delete, Post, Cancel, Refresh, Edit. Each
// button runs its default action on the dataset unless the window replaces it. Enabling follows the dataset:
// Insert, Edit, Refresh while browsing (Delete also needs a row), Post and Cancel while a row is edited or
// inserted; Exit always.
//
// Visibility comes from the form value (bit 1 Insert, 2 Delete, 4 Post, 8 Edit; Cancel and Refresh with Post
// or Delete; Exit always): 7 shows all but Edit. The grid is editable exactly while Refresh is visible.
class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { Exit, Insert, Delete, Post, Cancel, Refresh, Edit };
    static constexpr int ButtonCount = 7;

    explicit RecordNavigator(QWidget* parent = nullptr);

    void setDataset(Dataset* dataset);
    void setAction(Button button, std::function<void()> action);
    void setFormVal(int formVal);
    int formVal() const { return m_formVal; }
    static bool isVisibleFor(Button button, int formVal);
    static bool gridEditableFor(int formVal) { return isVisibleFor(Refresh, formVal); }

    QToolButton* button(Button button) const { return m_buttons[button]; }
    void click(Button button);
    void updateButtons();

signals:
    // After the default Exit action: the window closes.
    void exitRequested();

private:
    void runDefault(Button button);
    Dataset* m_ds = nullptr;
    std::array<QToolButton*, ButtonCount> m_buttons{};
    std::array<std::function<void()>, ButtonCount> m_actions{};
    int m_formVal = 7;
};
