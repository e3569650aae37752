/*
 * Tests FieldBinding, which ties line, memo, numeric, combo, date and check editors to the fields
 * of one Dataset. Each test starts from the same two rows: one filled, and one that is null except
 * for its id. The dataset is opened after binding, and the editors are driven with real focus and
 * key presses. The tests check that editors show the current record, that the first typed change
 * moves the dataset to Edit or Insert and enables the attached buttons, that posting and
 * cancelling stay with the dataset, and that read-only or closed datasets refuse changes.
 */
#include "gridtest/WidgetFixture.h"

#include "db/Dataset.h"
#include "grid/Combos.h"
#include "grid/FieldBinding.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

class FieldBindingTest : public gridtest::WidgetTest {
protected:
    // The table is created once for the whole suite; SetUp empties and refills it, so each test
    // sees the same rows.
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        sqlite(
            "create table t_bind (id integer primary key, name nvarchar(20), note nvarchar(200), amount int, "
            "price float, code nvarchar(10), kind int, sdate nvarchar(10), active int)");
    }

    void SetUp() override {
        sqlite("delete from t_bind");
        // Row 2 has nulls in every column but the key, which the tests use to check how each
        // editor shows a null.
        sqlite(
            "insert into t_bind values (1, 'علی', 'یادداشت', 1500, 2.5, '007', 2, '1405/09/22', 1), "
            "(2, null, null, null, null, null, null, null, null)");
        ds = std::make_unique<Dataset>(conn.get());
        ds->sql() = {QStringLiteral("select * from t_bind order by id")};
        // The update table and key field let post() write the buffer back to t_bind by id.
        ds->setUpdateTable(QStringLiteral("t_bind"));
        ds->setKeyFields({QStringLiteral("id")});

        auto* layout = new QVBoxLayout(&window);
        // The layout reparents each editor to window, which then deletes them; the raw pointers
        // below are never deleted directly.
        for (QWidget* w :
             std::initializer_list<QWidget*>{name, note, amount, price, code, kind, date, active, save, cancel})
            layout->addWidget(w);
        // Float keeps the fraction of price, and Digits keeps code as text with its leading zeros,
        // as the tests expect for 007 and 0012.
        price->setKind(NumericEdit::Kind::Float);
        code->setKind(NumericEdit::Kind::Digits);
        // The items carry values 1 and 2, so the record's kind of 2 selects the second item.
        kind->addItem(QStringLiteral("نقدی"), 1);
        kind->addItem(QStringLiteral("چکی"), 2);

        binding = std::make_unique<FieldBinding>(*ds);
        // The field is given as NAME while the tests read name, so the binding is expected to find
        // fields whatever their case. The 8 becomes the editor's maximum length.
        binding->bind(name, QStringLiteral("NAME"), 8);
        binding->bind(note, QStringLiteral("note"), 10);
        binding->bind(amount, QStringLiteral("amount"));
        binding->bind(price, QStringLiteral("price"));
        binding->bind(code, QStringLiteral("code"));
        binding->bind(kind, QStringLiteral("kind"));
        binding->bind(date, QStringLiteral("sdate"));
        binding->bind(active, QStringLiteral("active"));
        binding->attachButtons(save, cancel);
        window.show();
        window.activateWindow();
        // Typing in the tests needs a window that really has focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Opened last, so the binding fills the editors from the first record.
        ds->open();
    }

    QVariant stored(const char* column, int id) {
        // Reads the database directly, not the Dataset, to check what post() actually stored.
        // Numbers come back as double from the JSON rows.
        const auto rows = rawRows(std::string("select ") + column + " from t_bind where id = " + std::to_string(id));
        const auto& v = rows.at(0).at(0);
        if (v.is_null()) return {};
        if (v.is_string()) return QString::fromStdString(v.get<std::string>());
        return v.get<double>();
    }

    // Members are destroyed in reverse order: binding first, then window with its editors, then
    // the dataset and finally the connection.
    std::unique_ptr<Connection> conn = connect();
    std::unique_ptr<Dataset> ds;
    QWidget window;
    QLineEdit* name = new QLineEdit;
    QPlainTextEdit* note = new QPlainTextEdit;
    NumericEdit* amount = new NumericEdit;
    NumericEdit* price = new NumericEdit;
    NumericEdit* code = new NumericEdit;
    ValComboBox* kind = new ValComboBox;
    SolarDateEdit* date = new SolarDateEdit;
    QCheckBox* active = new QCheckBox(QStringLiteral("فعال"));
    QPushButton* save = new QPushButton(QStringLiteral("تائید"));
    QPushButton* cancel = new QPushButton(QStringLiteral("صرفنظر"));
    std::unique_ptr<FieldBinding> binding;
};

TEST_F(FieldBindingTest, EditorsShowTheCurrentRecord) {
    EXPECT_EQ(name->text(), QStringLiteral("علی"));
    EXPECT_EQ(note->toPlainText(), QStringLiteral("یادداشت"));
    EXPECT_EQ(amount->value(), 1500);
    EXPECT_EQ(price->value(), 2.5);
    EXPECT_EQ(code->text(), QStringLiteral("007"));
    EXPECT_EQ(kind->currentText(), QStringLiteral("چکی"));
    EXPECT_EQ(date->text(), QStringLiteral("1405/09/22"));
    EXPECT_TRUE(active->isChecked());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(name->maxLength(), 8);

    ds->next();  // NULLs show as empty editors
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(note->toPlainText(), QString());
    EXPECT_EQ(amount->value(), 0);
    EXPECT_EQ(code->text(), QString());
    EXPECT_EQ(kind->currentIndex(), -1);
    EXPECT_EQ(date->text(), QString());
    EXPECT_FALSE(active->isChecked());
    EXPECT_EQ(ds->state(), Dataset::State::Browse);  // showing is not editing

    ds->close();
    EXPECT_EQ(date->text(), QString());
    EXPECT_EQ(name->text(), QString());
}

TEST_F(FieldBindingTest, FirstTypedChangeStartsTheEditAndEveryEditorWritesItsValue) {
    // Counts editingChanged: the first typed key must emit it once with true, and the post emits
    // it a second time.
    QSignalSpy editing(binding.get(), &FieldBinding::editingChanged);
    name->setFocus();
    name->selectAll();
    gridtest::typeText(name, QStringLiteral("رضا o'neil"));  // capped at 8 characters
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    EXPECT_TRUE(binding->isEditing());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    ASSERT_EQ(editing.size(), 1);
    EXPECT_TRUE(editing[0][0].toBool());
    // The typed text has 10 characters, and the cap keeps the first 8: three letters, the space,
    // and o'ne.
    EXPECT_EQ(ds->value(QStringLiteral("name")).toString(), QStringLiteral("رضا o'ne"));

    amount->setFocus();
    amount->selectAll();
    gridtest::typeText(amount, QStringLiteral("2750"));
    price->setFocus();  // leaving the number takes it
    gridtest::typeText(price, QStringLiteral("0.25"));
    binding->commitPending();  // still in the focused editor: taken on demand
    code->setFocus();
    code->selectAll();
    gridtest::typeText(code, QStringLiteral("0012"));
    kind->setFocus();
    // Key_Up moves from the second item (value 2) to the first (value 1).
    QTest::keyClick(kind, Qt::Key_Up);
    date->lineEdit()->setFocus();
    date->lineEdit()->selectAll();
    gridtest::typeText(date->lineEdit(), QStringLiteral("1405/10/01"));
    binding->commitPending();
    active->setFocus();
    // Space unticks the box, so active becomes 0.
    QTest::keyClick(active, Qt::Key_Space);
    note->setFocus();
    note->selectAll();
    gridtest::typeText(note, QStringLiteral("سطر اول و دوم"));  // memo cut at 10

    EXPECT_EQ(ds->value(QStringLiteral("amount")).toLongLong(), 2750);
    EXPECT_EQ(ds->value(QStringLiteral("price")).toDouble(), 0.25);
    EXPECT_EQ(ds->value(QStringLiteral("code")).toString(), QStringLiteral("0012"));
    EXPECT_EQ(ds->value(QStringLiteral("kind")).toInt(), 1);
    EXPECT_EQ(ds->value(QStringLiteral("sdate")).toString(), QStringLiteral("1405/10/01"));
    EXPECT_EQ(ds->value(QStringLiteral("active")).toInt(), 0);
    // Ten characters survive: two three-letter words, a one-letter word, and the three spaces
    // between and after them.
    EXPECT_EQ(note->toPlainText(), QStringLiteral("سطر اول و "));
    EXPECT_EQ(ds->value(QStringLiteral("note")).toString(), QStringLiteral("سطر اول و "));

    ds->post();  // the window's job
    EXPECT_FALSE(save->isEnabled());
    // The second editingChanged comes from leaving Edit on post.
    EXPECT_EQ(editing.size(), 2);
    EXPECT_EQ(stored("name", 1).toString(), QStringLiteral("رضا o'ne"));
    // stored() gives numbers as double, even for int columns.
    EXPECT_EQ(stored("amount", 1).toDouble(), 2750);
    EXPECT_EQ(stored("price", 1).toDouble(), 0.25);
    EXPECT_EQ(stored("code", 1).toString(), QStringLiteral("0012"));
    EXPECT_EQ(stored("kind", 1).toDouble(), 1);
    EXPECT_EQ(stored("sdate", 1).toString(), QStringLiteral("1405/10/01"));
    EXPECT_EQ(stored("active", 1).toDouble(), 0);
    EXPECT_EQ(stored("note", 1).toString(), QStringLiteral("سطر اول و "));
}

TEST_F(FieldBindingTest, CancelShowsTheRecordAgainAndCodeChangesAreShown) {
    gridtest::typeText(name, QStringLiteral("x"));
    QTest::keyClick(active, Qt::Key_Space);
    ASSERT_EQ(ds->state(), Dataset::State::Edit);
    // cancel() drops the buffer; the binding shows the stored record again and turns the buttons
    // off.
    ds->cancel();
    EXPECT_EQ(name->text(), QStringLiteral("علی"));
    EXPECT_TRUE(active->isChecked());
    EXPECT_FALSE(save->isEnabled());

    // A row appended by code starts empty; values the window sets appear in the editors.
    ds->append();
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(amount->value(), 0);
    // An appended row counts as editing at once, so save is enabled before anything is typed.
    EXPECT_TRUE(save->isEnabled());
    ds->setValue(QStringLiteral("amount"), 42);
    ds->setValue(QStringLiteral("kind"), 2);
    EXPECT_EQ(amount->value(), 42);
    EXPECT_EQ(kind->currentText(), QStringLiteral("چکی"));
    gridtest::typeText(name, QStringLiteral("نو"));
    // The key is set explicitly so stored() can find the new row by id 3.
    ds->setValue(QStringLiteral("id"), 3);
    ds->post();
    EXPECT_EQ(stored("name", 3).toString(), QStringLiteral("نو"));
    EXPECT_EQ(stored("amount", 3).toDouble(), 42);
}

TEST_F(FieldBindingTest, ReadOnlyAndClosedDatasetsTakeNoChange) {
    // Read-only appears as setReadOnly on the text editors and as disabled on the combo and the
    // check box.
    binding->setReadOnly(true);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(note->isReadOnly());
    EXPECT_FALSE(kind->isEnabled());
    EXPECT_FALSE(active->isEnabled());
    gridtest::typeText(name, QStringLiteral("x"));
    gridtest::typeText(amount, QStringLiteral("9"));
    active->setChecked(false);  // even from code: the editor goes back to the record
    // Neither the typing nor the change from code started an edit.
    EXPECT_EQ(ds->state(), Dataset::State::Browse);
    EXPECT_TRUE(active->isChecked());
    EXPECT_EQ(name->text(), QStringLiteral("علی"));

    binding->setReadOnly(false);
    EXPECT_TRUE(kind->isEnabled());
    ds->close();
    // On a closed dataset a change from code is undone, so the editor shows empty again.
    name->setText(QStringLiteral("y"));
    EXPECT_EQ(name->text(), QString());
    EXPECT_FALSE(save->isEnabled());

    // An empty result: the first change starts a new row.
    ds->sql() = {QStringLiteral("select * from t_bind where id < 0")};
    ds->open();
    gridtest::typeText(name, QStringLiteral("ت"));
    // With no current row, the first change appends, so the state is Insert, not Edit.
    EXPECT_EQ(ds->state(), Dataset::State::Insert);
    EXPECT_EQ(ds->value(QStringLiteral("name")).toString(), QStringLiteral("ت"));
}

}  // namespace
