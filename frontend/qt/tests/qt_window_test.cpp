// The mirror of a headless window: headless state shows on the Qt widgets,
// and a person's clicks and typing on the Qt widgets reach the headless
// widgets as their own changes and actions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolTip>

#include "frontend/qt/qt_window.h"
#include "platform/bundle.h"
#include "platform/nib.h"
#include "window_checks.h"

namespace {

// Digits only, as the fax number fields accept.
class DigitsOnly : public vl::Formatter {
  public:
    // A partial string passes only if every character is a digit, so the empty string passes too.
    // asked counts every call, accepted or refused.
    bool isPartialStringValid(const std::string &text) override {
        ++asked;
        return text.find_first_not_of("0123456789") == std::string::npos;
    }
    int asked = 0;
};

// Each test gets the AllKinds window with three rows in list 23 and a fixed time in 21, set before
// the mirror is built so that it starts from that state. The mirror is then made the active window
// so focus and key checks work.
class QtWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        nib = vl::Nib::LoadFile(VL_QT_FIXTURES "/KindsBundle/Resources/AllKinds.nib", "AllKinds",
                                &error);
        ASSERT_TRUE(nib) << error;
        window = nib->window();
        window->findWidget(23)->setRows(
            {{"Alice Archer", "0311"}, {"Bob Baker", "0322"}, {"Carol Cole", "0333"}});
        window->findWidget(21)->setDateValue(vl::DateFromUTC(2026, 12, 13, 9, 30, 0));
        mirror = std::make_unique<vl::QtWindow>(*window);
        mirror->show();
        QApplication::setActiveWindow(mirror.get());
        QApplication::processEvents();
    }
    // On a missing view or one of another type, this records a failure naming the tag and returns
    // null.
    template <class T> T *view(int tag) {
        auto *v = qobject_cast<T *>(mirror->viewForTag(tag));
        EXPECT_TRUE(v) << "tag " << tag;
        return v;
    }
    // Counts the actions each tag sends.
    void watchActions() {
        // Every widget's action is replaced with a counter keyed by tag; a tag that never fires
        // reads 0 from the map.
        for (const auto &w : window->widgets())
            w->setAction([this](vl::Widget &w) { ++actions[w.tag()]; });
    }

    std::unique_ptr<vl::Nib> nib;
    vl::Window *window = nullptr;
    std::unique_ptr<vl::QtWindow> mirror;
    std::map<int, int> actions;
};

TEST_F(QtWindowTest, HeadlessStateShowsOnEveryKind) {
    // This is the designed size from the nib.
    EXPECT_EQ(mirror->size(), QSize(520, 430));
    EXPECT_EQ(mirror->viewForTag(11)->geometry(), QRect(140, 20, 200, 22));
    EXPECT_EQ(view<QLabel>(10)->text(), "Fax number:");
    EXPECT_EQ(view<QGroupBox>(17)->title(), "Resolution");
    EXPECT_TRUE(view<QRadioButton>(18)->isChecked());
    EXPECT_EQ(view<QLineEdit>(13)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view<QLineEdit>(22)->placeholderText(), "Search");
    vl::GregorianDate local = vl::LocalGregorianDate(window->findWidget(21)->dateValue());
    EXPECT_EQ(view<QTimeEdit>(21)->time(), QTime(local.hour, local.minute));
    ASSERT_EQ(view<QTableView>(23)->model()->rowCount(), 3);
    EXPECT_EQ(view<QTableView>(23)->model()->index(1, 1).data().toString(), "0322");

    // A disabled item of a pop-up that does not auto-enable cannot be chosen.
    auto *line = view<QComboBox>(15);
    // The combo box's model is a standard item model, so each item's enabled flag can be read.
    auto *items = static_cast<QStandardItemModel *>(line->model());
    EXPECT_TRUE(items->item(0)->isEnabled());
    EXPECT_FALSE(items->item(1)->isEnabled());

    vl::Widget &cover = *window->findWidget(16);
    cover.setTitle("Cover sheet");
    cover.setIntValue(1);
    cover.setEnabled(false);
    window->findWidget(24)->setTextColor(vl::TextColor::red);
    window->findWidget(24)->setText("No such person");
    window->findWidget(19)->setHidden(true);
    window->findWidget(15)->selectItem(2);
    window->findWidget(15)->setItemEnabled(1, true);
    window->findWidget(23)->selectRows({0, 2});
    window->findWidget(23)->setRows({{"Alice Archer", "0311"}, {"Bob Baker", "0322"}});
    window->setTitle("Recipients");
    window->makeFirstResponder(window->findWidget(13));

    EXPECT_EQ(view<QCheckBox>(16)->text(), "Cover sheet");
    EXPECT_TRUE(view<QCheckBox>(16)->isChecked());
    EXPECT_FALSE(view<QCheckBox>(16)->isEnabled());
    // A coloured control, disabled, still looks disabled.
    cover.setTextColor(vl::TextColor::black);
    EXPECT_NE(view<QCheckBox>(16)->palette().color(QPalette::Disabled, QPalette::WindowText),
              view<QCheckBox>(16)->palette().color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(view<QLabel>(24)->text(), "No such person");
    EXPECT_EQ(view<QLabel>(24)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(view<QRadioButton>(19)->isHidden());
    EXPECT_EQ(line->currentIndex(), 2);
    EXPECT_TRUE(items->item(1)->isEnabled());
    EXPECT_EQ(view<QTableView>(23)->model()->rowCount(), 2);
    QModelIndexList selected = view<QTableView>(23)->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1); // row 2 went with the rows
    EXPECT_EQ(selected[0].row(), 0);
    EXPECT_EQ(mirror->windowTitle(), "Recipients");
    EXPECT_TRUE(view<QLineEdit>(13)->hasFocus());
}

TEST_F(QtWindowTest, ClicksAndTypingBecomeTheWidgetsOwnActions) {
    watchActions();
    // A raw pointer is kept to read asked; the widget owns the formatter once it is handed over.
    auto *number = new DigitsOnly;
    window->findWidget(11)->setFormatter(std::unique_ptr<vl::Formatter>(number));
    int edits = 0;
    window->findWidget(11)->setTextDidChange([&](vl::Widget &) { ++edits; });

    // Typing: each edit is vetted; a refused character leaves the text as it was.
    QTest::keyClicks(view<QLineEdit>(11), "03a-12");
    EXPECT_EQ(window->findWidget(11)->text(), "0312");
    EXPECT_EQ(view<QLineEdit>(11)->text(), "0312");
    EXPECT_EQ(number->asked, 6);
    EXPECT_EQ(edits, 4);
    EXPECT_EQ(actions[11], 0);
    QTest::keyClick(view<QLineEdit>(11), Qt::Key_Return);
    EXPECT_EQ(actions[11], 1);
    EXPECT_EQ(window->firstResponder(), window->findWidget(11));

    // A search field sends its action after each typed character.
    QTest::keyClicks(view<QLineEdit>(22), "bo");
    EXPECT_EQ(window->findWidget(22)->text(), "bo");
    EXPECT_EQ(actions[22], 2);

    QTest::keyClicks(view<QLineEdit>(13), "s3cret");
    EXPECT_EQ(window->findWidget(13)->text(), "s3cret");

    // Clicks on the box or circle: a check box toggles, a radio that is on stays on.
    auto onMark = [](QWidget *w) { return QPoint(7, w->height() / 2); };
    QTest::mouseClick(view<QCheckBox>(16), Qt::LeftButton, {}, onMark(view<QCheckBox>(16)));
    EXPECT_EQ(window->findWidget(16)->intValue(), 1);
    QTest::mouseClick(view<QRadioButton>(18), Qt::LeftButton, {}, onMark(view<QRadioButton>(18)));
    EXPECT_EQ(window->findWidget(18)->intValue(), 1);
    EXPECT_TRUE(view<QRadioButton>(18)->isChecked());
    QTest::mouseClick(view<QRadioButton>(19), Qt::LeftButton, {}, onMark(view<QRadioButton>(19)));
    EXPECT_EQ(window->findWidget(19)->intValue(), 1);
    EXPECT_EQ((std::vector<int>{actions[16], actions[18], actions[19]}),
              (std::vector<int>{1, 1, 1}));
    QTest::mouseClick(view<QPushButton>(1), Qt::LeftButton);
    EXPECT_EQ(actions[1], 1);

    // The pop-up's Down key passes over the disabled "Line 2".
    QTest::keyClick(view<QComboBox>(15), Qt::Key_Down);
    EXPECT_EQ(window->findWidget(15)->indexOfSelectedItem(), 2);
    EXPECT_EQ(actions[15], 1);

    // Rows: a click, a Ctrl+click, then a double click.
    int opened = 0;
    window->findWidget(23)->setDoubleAction([&](vl::Widget &) { ++opened; });
    QTableView *table = view<QTableView>(23);
    auto rowCentre = [&](int row) {
        return table->visualRect(table->model()->index(row, 0)).center();
    };
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(0));
    // A Ctrl-click adds row 2 to row 0. Each click sends at least one action, hence the check is
    // GE, not EQ.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    EXPECT_EQ(window->findWidget(23)->selectedRows(), (std::vector<int>{0, 2}));
    EXPECT_GE(actions[23], 2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(1));
    // A plain click then a double click on row 1 leaves it the only selection and fires the double
    // action once.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(window->findWidget(23)->selectedRows(), std::vector<int>{1});

    // The time picker: Up on the hour.
    vl::Date before = window->findWidget(21)->dateValue();
    auto *time = view<QTimeEdit>(21);
    time->setFocus();
    time->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(time, Qt::Key_Up);
    // Up on the hour section moves the date by 3600 seconds and sends one action.
    EXPECT_EQ(window->findWidget(21)->dateValue().secondsSince1970 - before.secondsSince1970, 3600);
    EXPECT_EQ(actions[21], 1);

    // Nothing reaches a disabled control.
    window->findWidget(2)->setEnabled(false);
    QTest::mouseClick(view<QPushButton>(2), Qt::LeftButton);
    EXPECT_EQ(actions[2], 0);
}

TEST_F(QtWindowTest, TabFollowsTheNibThenTheKeyViewLinksAndControlsAreNamed) {
    // Without key view links, tab order follows the nib's order of controls.
    EXPECT_EQ(vl::TabOrder(*mirror), (std::vector<int>{11, 13, 15, 16, 18, 19, 21, 22, 23, 2, 1}));
    // The OK button comes right after the fax number.
    window->findWidget(11)->setNextKeyView(window->findWidget(1));
    // Linking 11 to 1 and reapplying moves OK right after the fax number; the rest keep their
    // order.
    mirror->applyKeyViewOrder();
    EXPECT_EQ(vl::TabOrder(*mirror), (std::vector<int>{11, 1, 13, 15, 16, 18, 19, 21, 22, 23, 2}));
    auto bundle = vl::Bundle::Open(VL_QT_FIXTURES "/KindsBundle");
    ASSERT_TRUE(bundle);
    // With the bundle's keys and names required, this fixture window shows no problems.
    EXPECT_EQ(vl::CheckLayout(*mirror, {vl::LocalisationKeys(*bundle), true}),
              std::vector<std::string>{});

    std::map<int, std::string> names;
    for (int tag : {11, 13, 15, 16, 21, 22, 23, 1})
        names[tag] = mirror->viewForTag(tag)->accessibleName().toStdString();
    // Each control's accessible name is its label's or its own title's text; for example, 11 takes
    // label 10's "Fax number:".
    EXPECT_EQ(names, (std::map<int, std::string>{{11, "Fax number:"},
                                                 {13, "Password:"},
                                                 {15, "Line:"},
                                                 {16, "Cover page"},
                                                 {21, "Send at:"},
                                                 {22, "Search"},
                                                 {23, "People:"},
                                                 {1, "OK"}}));
}

TEST_F(QtWindowTest, LayoutCheckFindsCutTextOverlapsAndKeys) {
    auto bundle = vl::Bundle::Open(VL_QT_FIXTURES "/KindsBundle");
    vl::LayoutRules rules{vl::LocalisationKeys(*bundle), true};
    // The fixture bundle's localisation keys are these two strings.
    EXPECT_EQ(rules.keys, (std::set<std::string>{"Send Button Ctrl", "Warning_Number_ID"}));
    // Text longer than label 10's frame must be reported as needing more room.
    window->findWidget(10)->setText("The fax number of the first recipient:");
    // A title equal to a localisation key is reported as a key left on screen.
    window->findWidget(1)->setTitle("Send Button Ctrl");
    window->findWidget(19)->setHidden(true);
    std::vector<std::string> problems = vl::CheckLayout(*mirror, rules);
    auto has = [&](const std::string &part) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string &p) { return p.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("label 10: \"The fax number of the first recipient:\" needs"))
        << problems.size();
    EXPECT_TRUE(has("button 1 shows the key \"Send Button Ctrl\""));
    EXPECT_FALSE(has("radio 19")); // hidden widgets are not looked at

    // A widget moved over another and out of the window.
    vl::Window crowded("Crowded");
    // Button 1 spans x 10 to 90 and y 10 to 40, and the check box spans x 50 to 150 and y 20 to
    // 40, so they overlap. The text field reaches x 250 and y 102, past the 200 by 100 frame.
    crowded.setFrame({0, 0, 200, 100});
    crowded.addWidget(vl::WidgetKind::button, 1, {10, 10, 80, 30}).setTitle("OK");
    crowded.addWidget(vl::WidgetKind::checkBox, 2, {50, 20, 100, 20}).setTitle("Fine");
    crowded.addWidget(vl::WidgetKind::textField, 3, {150, 80, 100, 22});
    vl::QtWindow shown(crowded);
    shown.show();
    // has reads problems by reference, so it now searches this second result.
    problems = vl::CheckLayout(shown, {});
    EXPECT_TRUE(has("button 1 and checkBox 2 overlap"));
    EXPECT_TRUE(has("textField 3 lies outside its window"));
}

} // namespace

namespace {

// The tool tip a person gets resting the pointer on a cell.
QString TipOf(QTableView *table, int row, int column) {
    // A tip fades out: the last one must be gone first.
    QToolTip::hideText();
    // This waits up to 100 times 20 ms for the previous tip to fade, so visibility below reflects
    // only the new event.
    for (int i = 0; i < 100 && QToolTip::isVisible(); ++i)
        QTest::qWait(20);
    QRect cell = table->visualRect(table->model()->index(row, column));
    QPoint at = cell.center();
    // The help event is sent to the viewport at the cell centre, in both viewport and global
    // coordinates, as a resting pointer would produce.
    QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &help);
    // An empty string means no tip appeared.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(QtWindowTest, ListsHaveHeadingsAndCutOnlyWhatHasNoRoomShowingItWhole) {
    auto *table = view<QTableView>(23);
    EXPECT_FALSE(table->horizontalHeader()->isHidden());
    EXPECT_EQ(table->model()->headerData(1, Qt::Horizontal).toString(), "Fax number");
    // A name as long as it needs; no tool tip where nothing is cut.
    EXPECT_GE(table->columnWidth(0), table->fontMetrics().horizontalAdvance("Alice Archer"));
    EXPECT_EQ(TipOf(table, 0, 0), "");
    const std::string longName(30, 'W');
    // Sixty W's cannot fit, so column 0 stays narrower than the viewport, and only that cut cell
    // gets a tip with the whole text.
    window->findWidget(23)->setRows({{longName + longName, "0311"}, {"Bob Baker", "0322"}});
    QApplication::processEvents();
    EXPECT_LT(table->columnWidth(0), table->viewport()->width());
    EXPECT_EQ(TipOf(table, 0, 0).toStdString(), longName + longName);
    EXPECT_EQ(TipOf(table, 1, 0), "");
    // A label too short for its text: cut at the end, whole in the tool tip;
    // with room, whole and without.
    auto *label = view<QLabel>(24);
    window->findWidget(24)->setText("Found " + longName + " in the phone book");
    // The cut label ends with an ellipsis character and carries its whole text in the tool tip.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->toolTip().toStdString(), "Found " + longName + " in the phone book");
    // With 600 more pixels, the label shows its whole text and the tip is cleared.
    mirror->resize(mirror->designedSize() + QSize(600, 0));
    QApplication::processEvents();
    EXPECT_EQ(label->text().toStdString(), "Found " + longName + " in the phone book");
    EXPECT_EQ(label->toolTip(), "");
}

} // namespace
