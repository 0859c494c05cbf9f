// The main window on a 1280 x 800 screen: the first start holds a
// measurement window whole when maximising is not honoured, and the size,
// place and state the user gave the window come back at the next start,
// held to the screen.

#include <QMdiArea>
#include <QScreen>
#include <QtTest>

#include "app/childfrm.h"
#include "app/main_window_placement.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/qt/form_view_peer.h"
#include "framework/qt/settings_profile.h"
#include "tests/app/app_fixture.h"

class GeometryTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartHoldsAMeasurementWindowWholeWhenNotMaximised() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(1280, 800));
        QVERIFY(fixture.Main().isMaximized());

        // As a window system that does not maximise leaves it.
        fixture.Main().showNormal();
        QTRY_VERIFY(!fixture.Main().isMaximized());
        QVERIFY2(screen.contains(fixture.Main().geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                .arg(fixture.Main().x())
                                .arg(fixture.Main().y())
                                .arg(fixture.Main().width())
                                .arg(fixture.Main().height())
                                .arg(screen.x())
                                .arg(screen.y())
                                .arg(screen.width())
                                .arg(screen.height())));
        CChildFrame* frame = fixture.ActiveFrame();
        QCOMPARE(frame->Peer()->size(), frame->Peer()->TemplateSize());
        const QRect area(QPoint(0, 0), fixture.Main().MdiArea()->viewport()->size());
        QVERIFY2(area.contains(frame->geometry()),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4 in %5x%6")
                                .arg(frame->width())
                                .arg(frame->height())
                                .arg(frame->x())
                                .arg(frame->y())
                                .arg(area.width())
                                .arg(area.height())));
    }

    void theWindowComesBackWhereTheUserLeftItHeldToTheScreen() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Main().showNormal();
        QTRY_VERIFY(!fixture.Main().isMaximized());
        const QRect chosen(60, 40, 1000, 700);
        fixture.Main().setGeometry(chosen);
        QTRY_COMPARE(fixture.Main().geometry(), chosen);
        fixture.Command(ID_APP_EXIT);
        fixture.Stop();

        QVERIFY(fixture.Start());
        QVERIFY(!fixture.Main().isMaximized());
        QCOMPARE(fixture.Main().geometry(), chosen);
        // Maximised, it comes back maximised over the same normal size.
        fixture.Main().showMaximized();
        QTRY_VERIFY(fixture.Main().isMaximized());
        fixture.Command(ID_APP_EXIT);
        fixture.Stop();
        QVERIFY(fixture.Start());
        QVERIFY(fixture.Main().isMaximized());
        QCOMPARE(fixture.Main().normalGeometry(), chosen);
        fixture.Stop();

        // A place off the screens present (a screen since unplugged) and a
        // size beyond them come back on the screen.
        SettingsProfileStore profile;
        WritePlacement(profile, {QRect(3000, -500, 2000, 900), false});
        QVERIFY(fixture.Start());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // (The window system may then move it by its frame's margins.)
        QCOMPARE(fixture.Main().geometry().size(), screen.size());
        QVERIFY(screen.contains(fixture.Main().geometry().topLeft()));
    }

    void placementIsClampedToTheScreenItOverlapsMost() {
        const std::vector<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
        const struct {
            QRect kept;
            QRect placed;
        } cases[] = {
            {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},    // inside: as it was
            {QRect(1500, 50, 800, 600), QRect(1500, 50, 800, 600)},    // on the second screen
            {QRect(1100, 100, 800, 600), QRect(1280, 100, 800, 600)},  // mostly on the second
            {QRect(-900, 900, 800, 600), QRect(0, 200, 800, 600)},     // off every screen
            {QRect(-100, -100, 2000, 1500), QRect(0, 0, 1280, 800)},   // too large for its screen
        };
        for (const auto& c : cases) {
            QCOMPARE(ClampToScreens(c.kept, screens), c.placed);
        }
        QCOMPARE(CentredIn(QRect(0, 0, 1280, 800), QSize(1000, 900)), QRect(140, 0, 1000, 800));
    }
};

QTEST_MAIN(GeometryTest)
#include "geometry_test.moc"
