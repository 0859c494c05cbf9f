// The menus, the toolbar, the accelerators and the status bar as the user
// meets them: item texts, command numbers, separators, prompts and tooltips.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>
#include <optional>
#include <set>

#include "app/command_actions.h"
#include "app/mainfrm.h"
#include "app/resources/accelerators.h"
#include "app/resources/command_ids.h"
#include "app/resources/strings.h"
#include "app/wqd.h"
#include "tests/app/app_fixture.h"

namespace {

// Holds the expected menus and toolbar as tables of texts and command numbers and compares them,
// place by place, with what a started program shows. Tests that need a window start an AppFixture
// of their own and share only the constant tables; the string table is read without one.
// CompareMenus demands an exact match, while WithoutMnemonic and MnemonicOf let other tests look
// at the words or the keys alone. A failed Qt Test check returns from the function it stands in,
// so the size checks ahead of the loops keep their indexes in range.
struct Item {
    const char* text;  // "-" for a separator
    // Compared with the number in the action's data(). Two values are special: 0 marks a
    // separator, and 0xFFFF an entry whose text is compared but whose number is not.
    UINT id;
};
// One menu of the bar. The items stand from top to bottom, and that order is part of what is
// tested, since the comparisons go by index.
struct Popup {
    const char* title;
    std::vector<Item> items;
};

// The comparisons recognise a separator by its id of 0; the dash is there for the reader. It has
// to stand above the tables, which copy it while they are initialised.
const Item kSep{"-", 0};

// The menus left once the document is closed. An item added to the program's menu needs a row here
// at the same place, because both the count and the order are compared.
const std::vector<Popup> kMenu128 = {
    {"&File",
     {{"&New\tCtrl+N", 57600},
      {"&Open...\tCtrl+O", 57601},
      kSep,
      {"&Browse folder...", 32841},
      kSep,
      {"Recent File", 57616},
      kSep,
      {"&Close", 57602},
      {"E&xit", 57665}}},
    {"&View", {{"&Toolbar", 59392}, {"&Status Bar", 59393}}},
    {"&Help", {{"&About WQD...", 57664}}},
};

// The menus while a document is open, in full. An item new to the program goes here and not into
// kOriginalMenu129, which stays as it is and is compared more loosely.
const std::vector<Popup> kMenu129 = {
    {"&File",
     {{"&New\tCtrl+N", 57600},
      {"&Open...\tCtrl+O", 57601},
      {"&Close", 57602},
      {"&Save\tCtrl+S", 57603},
      {"Save &As...", 57604},
      kSep,
      {"Export &data", 32771},
      {"Export p&icture...", 32820},
      kSep,
      {"&Print...\tCtrl+P", 57607},
      {"Print Pre&view", 32822},
      kSep,
      {"P&roperties...", 32840},
      kSep,
      {"&Browse folder...", 32841},
      kSep,
      {"Recent File", 57616},
      kSep,
      {"E&xit", 57665}}},
    {"&Measurement",
     {{"Set &calibration coefficients", 32772},
      {"Sample time and integrator &gain settings", 32780},
      {"Set scope mode sample &rate", 32779},
      kSep,
      {"Sa&ve settings", 32773},
      {"&Load settings", 32774},
      kSep,
      {"&Normal mode", 32775},
      {"&Background compensation", 32776},
      {"Scope: &photodiode preamp", 32777},
      {"Scope: integrator o&utput", 32778},
      kSep,
      {"Pulse &height measurement mode", 32800},
      kSep,
      {"Calibrate &offset", 32785},
      kSep,
      {"E&xternal trigger", 32794},
      {"Rising e&dge triggering", 32795},
      {"&Falling edge triggering", 32796},
      kSep,
      {"S&tart\tF5", 1002},
      {"&Stop\tEsc", 32801},
      kSep,
      {"&Instrument...", 32810},
      kSep,
      {"S&eries...", 32832},
      kSep,
      {"Stop &when precise...", 32833}}},
    {"&Edit",
     {{"&Undo\tCtrl+Z", 57643},
      kSep,
      {"Cu&t\tCtrl+X", 57635},
      {"&Copy\tCtrl+C", 57634},
      {"&Paste\tCtrl+V", 57637},
      kSep,
      {"Copy p&icture\tCtrl+Shift+C", 32821}}},
    {"&View",
     {{"&Toolbar", 59392},
      {"&Status Bar", 59393},
      kSep,
      {"&Reset zoom\tHome", 32823},
      {"Time &labels", 32824}}},
    {"&Analysis", {{"&Fit exponentials...", 32830}}},
    {"&Window",
     {{"&New Window", 57648},
      {"&Cascade", 57650},
      {"&Tile", 57651},
      {"&Arrange Icons", 57649},
      kSep,
      {"Com&pare...", 32831},
      kSep,
      {"&1 WQD1", 0xFFFF}}},  // the open windows, numbered
    {"&Help", {{"&About WQD...", 57664}}},
};

// Menu 129 as the program first had it: every item keeps its words and its
// place, only a mnemonic marker may be added. In File, the recent files and
// Exit are the menu's last items.
const std::vector<Popup> kOriginalMenu129 = {
    {"&File",
     {{"&New\tCtrl+N", 57600},
      {"&Open...\tCtrl+O", 57601},
      {"&Close", 57602},
      {"&Save\tCtrl+S", 57603},
      {"Save &As...", 57604},
      kSep,
      {"Export data", 32771},
      kSep,
      {"Recent File", 57616},
      kSep,
      {"E&xit", 57665}}},
    {"Measurement",
     {{"Set calibration coefficients", 32772},
      {"Sample time and integrator gain settings", 32780},
      {"Set scope mode sample rate", 32779},
      kSep,
      {"Save settings", 32773},
      {"Load settings", 32774},
      kSep,
      {"Normal mode", 32775},
      {"Background compensation", 32776},
      {"Scope: photodiode preamp", 32777},
      {"Scope: integrator output", 32778},
      kSep,
      {"Pulse height measurement mode", 32800},
      kSep,
      {"Calibrate offset", 32785},
      kSep,
      {"External trigger", 32794},
      {"Rising edge triggering", 32795},
      {"Falling edge triggering", 32796}}},
    {"&Edit",
     {{"&Undo\tCtrl+Z", 57643},
      kSep,
      {"Cu&t\tCtrl+X", 57635},
      {"&Copy\tCtrl+C", 57634},
      {"&Paste\tCtrl+V", 57637}}},
    {"&View", {{"&Toolbar", 59392}, {"&Status Bar", 59393}}},
    {"&Window",
     {{"&New Window", 57648}, {"&Cascade", 57650}, {"&Tile", 57651}, {"&Arrange Icons", 57649}}},
    {"&Help", {{"&About WQD...", 57664}}},
};

// A menu text without its mnemonic marker ("&&" stays one "&").
QString WithoutMnemonic(QString text) {
    // The order of the three steps matters. Doubled markers are first parked as character 1, so
    // that removing the single ones cannot take them, and then come back as one "&". "Save &As..."
    // becomes "Save As...", and "A && B" becomes "A & B".
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove('&')
        .replace(QChar(1), QChar('&'));
}

// The mnemonic of a menu text, lower case; none when it has no marker.
std::optional<QChar> MnemonicOf(const QString& text) {
    // The bound leaves out the last character, so a marker at the very end counts as none and
    // text[i + 1] exists. The size is signed, so an empty text skips the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                // The first single marker decides: "E&xit" has it at index 1 and gives x. Lower
                // case makes "&Tile" and "S&tart" yield the same key, as they do for the user.
                return text[i + 1].toLower();
            }
            // Steps over the second half of "&&", which would otherwise be taken for a marker of
            // the character after it.
            ++i;
        }
    }
    return std::nullopt;
}

// The visible actions in menu order, separators included. Hidden ones are left out so that indexes
// and counts match what the user sees. The pointers still belong to the program, so use them only
// while the fixture lives.
std::vector<QAction*> ShownActions(const QMenu& menu) {
    std::vector<QAction*> shown;
    for (QAction* action : menu.actions()) {
        if (action->isVisible()) {
            shown.push_back(action);
        }
    }
    return shown;
}

// 0 stands for a separator.
const std::vector<UINT> kToolbar = {57600, 57601, 57603, 0,     57635, 57634, 57637, 0,     57607,
                                    57664, 0,     32772, 32780, 32779, 0,     32775, 32776, 32777,
                                    32778, 32800, 0,     32785, 32801, 0,     32794, 32795, 32796};

// Fails on the first difference in the number of menus, a title, the number of shown items or an
// item. A failure returns from this helper only; the calling test runs on to its next line.
void CompareMenus(const std::vector<QMenu*>& menus, const std::vector<Popup>& expected) {
    QCOMPARE(menus.size(), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        QCOMPARE(menus[p]->title(), QString(expected[p].title));
        const std::vector<QAction*> shown = ShownActions(*menus[p]);
        QCOMPARE(shown.size(), expected[p].items.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Item& item = expected[p].items[i];
            if (item.id == 0) {
                QVERIFY2(shown[i]->isSeparator(), expected[p].title);
            } else {
                QCOMPARE(shown[i]->text(), QString(item.text));
                // The entry of an open window is known by its text, "&1 WQD1"; its command number
                // is left open.
                if (item.id != 0xFFFF) {
                    QCOMPARE(shown[i]->data().toUInt(), item.id);
                }
            }
        }
    }
}

}  // namespace

class ResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void bothMenusHoldEveryItemInOrder() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QCOMPARE(fixture.Main().CurrentMenuId(), 129);
        CompareMenus(fixture.Main().CurrentMenus(), kMenu129);

        // Closing the document that Start opened is what switches the bar from menu 129 to 128, so
        // the full menu has to be compared before this.
        fixture.Command(ID_FILE_CLOSE);
        QCOMPARE(fixture.Main().CurrentMenuId(), 128);
        CompareMenus(fixture.Main().CurrentMenus(), kMenu128);
    }

    void theOriginalMenusAndItemsKeepTheirWordsAndPlaces() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const std::vector<QMenu*> menus = fixture.Main().CurrentMenus();
        // The original menus in their order: the first four where they were,
        // Window and Help last.
        QVERIFY(menus.size() >= kOriginalMenu129.size());
        for (std::size_t p = 0; p < kOriginalMenu129.size(); ++p) {
            // Maps a place in the original bar to one in today's. With 7 menus now and 6 then,
            // Window (p = 4) is looked for at 7 - 2 = 5 and Help (p = 5) at 7 - 1 = 6, which
            // leaves room for Analysis at 4. The size check above keeps the subtraction from
            // wrapping round.
            const std::size_t at = p < 4 ? p : menus.size() - (kOriginalMenu129.size() - p);
            const Popup& original = kOriginalMenu129[p];
            QCOMPARE(WithoutMnemonic(menus[at]->title()), WithoutMnemonic(original.title));
            const std::vector<QAction*> shown = ShownActions(*menus[at]);
            // More items than the original are allowed, fewer are not; the unsigned subtraction
            // below relies on this.
            QVERIFY(shown.size() >= original.items.size());
            // In File, the items from the recent files on are the menu's last.
            const std::size_t tail = p == 0 ? 4 : 0;
            for (std::size_t i = 0; i < original.items.size(); ++i) {
                // Items before the tail keep their index, and the tail is counted from the end.
                // File had 11 items and now shows 19: "Export data" (i = 6) stays at 6, while the
                // separator before the recent files (i = 7) is looked for at 19 - 4 = 15 and Exit
                // (i = 10) at 18. With a tail of 0 every item keeps its index, so additions may
                // only follow the original ones.
                const std::size_t place = i + tail < original.items.size()
                                              ? i
                                              : shown.size() - (original.items.size() - i);
                const Item& item = original.items[i];
                QAction* action = shown[place];
                if (item.id == 0) {
                    QVERIFY2(action->isSeparator(), qPrintable(menus[at]->title()));
                    continue;
                }
                QCOMPARE(action->data().toUInt(), item.id);
                // The markers are dropped on both sides, so "Export &data" passes for "Export
                // data", but a changed word or shortcut text does not.
                QCOMPARE(WithoutMnemonic(action->text()), WithoutMnemonic(item.text));
            }
        }
    }

    void everyMenuAndItemHasAMnemonicOfItsOwn() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Command(ID_WINDOW_NEW);  // two windows in the list
        fixture.Main().UpdateCommandUI();
        // Menu 129 comes first because it needs an open document; the turn of 128 closes it. One
        // close command has to be enough, although two windows are open.
        for (const int menuId : {129, 128}) {
            if (menuId == 128) {
                fixture.Command(ID_FILE_CLOSE);
                QCOMPARE(fixture.Main().CurrentMenuId(), 128);
            }
            std::set<QChar> titles;
            for (const QMenu* menu : fixture.Main().CurrentMenus()) {
                const std::optional<QChar> title = MnemonicOf(menu->title());
                // insert() reports false for a key already taken, so this fails both on a title
                // without a mnemonic and on a repeated one.
                QVERIFY2(title && titles.insert(*title).second, qPrintable(menu->title()));
                // A fresh set for each menu: keys must differ within a menu but may return in
                // another, as N does in "&New" and "&New Window".
                std::set<QChar> keys;
                for (const QAction* action : ShownActions(*menu)) {
                    // The grayed placeholder of an empty recent-file list takes no key.
                    if (action->isSeparator() || action->text() == QStringLiteral("Recent File")) {
                        continue;
                    }
                    const std::optional<QChar> key = MnemonicOf(action->text());
                    // Checked apart from the next line, which reads the value and may do so only
                    // when there is one.
                    QVERIFY2(key, qPrintable(menu->title() + ": " + action->text()));
                    QVERIFY2(keys.insert(*key).second,
                             qPrintable(menu->title() + ": " + action->text()));
                }
            }
        }
    }

    void toolbarButtonsInOrderWithSeparators() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QList<QAction*> actions = fixture.Main().ToolBar()->actions();
        QCOMPARE(static_cast<std::size_t>(actions.size()), kToolbar.size());
        for (std::size_t i = 0; i < kToolbar.size(); ++i) {
            if (kToolbar[i] == 0) {
                QVERIFY(actions[i]->isSeparator());
            } else {
                QCOMPARE(actions[i]->data().toUInt(), kToolbar[i]);
                // A button without a picture would pass the number check, so the icon is tested as
                // well.
                QVERIFY2(!actions[i]->icon().isNull(), qPrintable(QString::number(kToolbar[i])));
            }
        }
        QCOMPARE(fixture.Main().ToolBar()->iconSize(), QSize(16, 15));
    }

    void promptsAndTooltipsComeFromTheStringTable() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        struct Case {
            UINT id;
            const char* prompt;
            const char* tooltip;
        };
        const Case cases[] = {
            {57600, "Create a new document", "New"},
            {57603, "Save the active document", "Save"},
            {57634, "Copy the selection and put it on the Clipboard", "Copy"},
            {57650, "Arrange windows so they overlap", "Cascade Windows"},
            {57665, "Quit the application; prompts to save documents", "Exit"},
            {59392, "Show or hide the toolbar", "Toggle ToolBar"},
            {32771, "Export data into text file", "Export data"},
            // The program's own commands have no prompt; their buttons show the menu text.
            {32776, "", "Background compensation"},
            {57607, "Print the chart of the active window", "Print"},
            {32830, "Fit a sum of exponentials to the running average of the active window",
             "Fit exponentials"},
        };
        for (const Case& c : cases) {
            QAction* action = fixture.Action(c.id);
            // Ends the test for a number without an action, before the pointer is used.
            QVERIFY(action);
            QCOMPARE(action->statusTip(), QString(c.prompt));
            QCOMPARE(action->toolTip(), QString(c.tooltip));
        }
        // The recent-file command shows the text that the string table holds under 57631, not
        // under its own number.
        QCOMPARE(fixture.Action(57616)->statusTip(), QString("Open this document"));
    }

    void stringTableEntries() {
        QCOMPARE(LoadResString(128), std::string("WQD"));
        QCOMPARE(LoadResString(57344), std::string("WQD"));
        QCOMPARE(LoadResString(57345), std::string("Ready"));
        // Seven parts divided by line breaks, the first of them empty; the leading break is part
        // of the value.
        QCOMPARE(LoadResString(129),
                 std::string("\nWQD\nWQD\nWQD files (*.wqd)\n.wqd\nWQD.Document\nWQD.Document"));
        QCOMPARE(LoadResString(59137) + LoadResString(59138) + LoadResString(59139),
                 std::string("CAPNUMSCRL"));
        QCOMPARE(LoadResString(57631), std::string("Open this document"));
        // Command 32772 is in the menu and on the toolbar but has no string, which FindString
        // reports as a result that tests false.
        QVERIFY(!FindString(32772));
    }

    void acceleratorsReachTheirCommands() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // Keyed by the shortcut, since a command may have several: 57643 answers to both Ctrl+Z
        // and Alt+Backspace.
        std::map<QString, UINT> expected = {
            {"Ctrl+N", 57600},   {"Ctrl+O", 57601},        {"Ctrl+S", 57603},
            {"Ctrl+Z", 57643},   {"Ctrl+X", 57635},        {"Ctrl+C", 57634},
            {"Ctrl+V", 57637},   {"Alt+Backspace", 57643}, {"Shift+Del", 57635},
            {"Ctrl+Ins", 57634}, {"Shift+Ins", 57637},     {"F6", 57680},
            {"Shift+F6", 57681}, {"Ctrl+P", 57607},        {"Ctrl+Shift+C", 32821},
            {"Home", 32823},     {"Esc", 32801},           {"F5", 1002},
        };
        std::map<QString, UINT> found;
        for (const Accelerator& accelerator : FindAccelerators(128)->entries) {
            found[KeySequenceOf(accelerator).toString()] = accelerator.id;
        }
        QCOMPARE(found, expected);
        // The map folds entries with equal keys into one, so the shortcut objects are counted too:
        // one for each of the 18 keys.
        QCOMPARE(fixture.Main().findChildren<QShortcut*>().size(), qsizetype(18));

        // Ctrl+N through the window opens a second document.
        fixture.Main().activateWindow();
        // The key press has to wait until the window is active, as a window's shortcuts answer
        // only then.
        QVERIFY(QTest::qWaitForWindowActive(&fixture.Main()));
        fixture.Control(1002)->setFocus();
        QTest::keyClick(fixture.Main().windowHandle(), Qt::Key_N, Qt::ControlModifier);
        // The document that Start opened and the new one.
        QCOMPARE(fixture.App().Documents().size(), std::size_t(2));
    }

    void statusBarPanes() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        QStatusBar* bar = fixture.Main().statusBar();
        QList<QLabel*> labels = bar->findChildren<QLabel*>();
        QStringList texts;
        for (QLabel* label : labels) {
            // Panes are listed by object name, and labels without one by their text. The search
            // also reaches labels nested inside other panes.
            texts << (label->objectName().isEmpty() ? label->text() : label->objectName());
        }
        QCOMPARE(bar->findChild<QLabel*>("indicator0")->text(), QString("Ready"));
        // The progress pane of a run: hidden while none goes on.
        auto* progress = bar->findChild<QWidget*>("indicator32802");
        QVERIFY(progress && progress->findChild<QProgressBar*>());
        // isHidden() asks about the pane itself, whereas isVisible() would also be false if just
        // the window around it were not shown.
        QVERIFY(progress->isHidden());
        for (const char* pane :
             {"indicator32803", "indicator32804", "indicator32825", "indicator32811",
              "indicator59137", "indicator59138", "indicator59139"}) {
            QVERIFY2(texts.contains(pane), pane);
        }
    }
};

QTEST_MAIN(ResourcesTest)
#include "resources_test.moc"
