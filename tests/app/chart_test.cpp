// The chart of a measurement window in the program with windows: a rectangle
// dragged with the mouse zooms to it, Home resets the zoom once the chart has
// the focus, hovering fills the status pane, the picture commands export,
// copy, preview and print the chart, and the time labels are a check item
// remembered for new windows.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolBar>
#include <QtTest>
#include <algorithm>
#include <string>

#include "app/childfrm.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/qt/form_view_peer.h"
#include "framework/qt/qt_host.h"
#include "framework/recording_dc.h"
#include "tests/app/app_fixture.h"
#include "view/wqdview.h"

namespace {

QPoint ToQPoint(CPoint point) {
    return {point.x, point.y};
}

// The program started on docs/example.wqd, its window painted.
bool StartOnExample(AppFixture& fixture) {
    // The first entry stands where a command line has the program name; the second is the document
    // to open.
    if (!fixture.Start({"wqd", WQD_SOURCE_DIR "/docs/example.wqd"})) {
        return false;
    }
    // Widgets paint on screen only once their window is exposed, so this wait has to come before
    // the repaint.
    if (!QTest::qWaitForWindowExposed(&fixture.Main())) {
        return false;
    }
    // repaint() paints before it returns, where update() would only queue a paint event. The view
    // therefore has a chart to hand out on the next line, and the tests can take their coordinates
    // from it at once.
    fixture.ActiveFrame()->Peer()->Canvas()->repaint();
    return fixture.ActiveView()->LastChart() != nullptr;
}

QWidget* Canvas(AppFixture& fixture) {
    return fixture.ActiveFrame()->Peer()->Canvas();
}

// Moves the pointer, no button held, over point of the chart's canvas, as
// the window system reports it.
void HoverAt(AppFixture& fixture, QPoint point) {
    // This overload takes a window, not a widget, so Qt itself finds the widget under the pointer.
    // It expects window coordinates, hence the mapping from the canvas to the main window.
    QTest::mouseMove(fixture.Main().windowHandle(), Canvas(fixture)->mapTo(&fixture.Main(), point));
}

QString ReadoutPane(AppFixture& fixture) {
    auto* pane = fixture.Main().findChild<QLabel*>(StatusPaneObjectName(ID_INDICATOR_READOUT));
    // The marker text keeps a missing pane from passing for an empty one where a test expects no
    // readout.
    return pane ? pane->text() : QStringLiteral("<no pane>");
}

// Width and height of the first page of a PDF file, in points, as pdfinfo reads them.
QSizeF PdfPageSize(const QString& path) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    // A missing pdfinfo, a timeout after 10 s and a failed read all end here. The default QSizeF
    // is -1 x -1, so the callers' size checks fail instead of passing by chance.
    if (!pdfinfo.waitForFinished(10000) || pdfinfo.exitCode() != 0) {
        return {};
    }
    // From "Page size:      300 x 225 pts" the captures are 300 and 225; decimals are taken too.
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const auto match = size.match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

}  // namespace

// Qt Test runs the private slots one by one as tests. Each builds its own AppFixture, so windows,
// zoom and queued answers don't carry over from one test to the next. Those that call
// StartOnExample can rely on a painted chart. Dialog answers are queued before the command that
// needs them, because the command runs the dialog before it returns.
class ChartWindowTest : public QObject {
    Q_OBJECT

private slots:
    void draggedRectangleZoomsTheChart() {
        AppFixture fixture;
        QVERIFY(StartOnExample(fixture));
        CWQDView* view = fixture.ActiveView();
        const ChartGeometry* chart = view->LastChart();
        // The width of one pixel in axis units. The drag's corners are whole pixels, so the zoomed
        // range can miss 2 and 4 by about this much.
        const double xUnit = 1 / chart->Mapping().xScale;
        // The x axis is the decimal logarithm of the time, so the drag from 2 to 4 spans times
        // from 100 to 10000.
        const QPoint from = ToQPoint(chart->DevicePoint(2, 0.45));
        const QPoint to = ToQPoint(chart->DevicePoint(4, 0.55));

        QTest::mousePress(Canvas(fixture), Qt::LeftButton, {}, from);
        QTest::mouseMove(Canvas(fixture), (from + to) / 2);
        QTest::mouseMove(Canvas(fixture), to);
        QVERIFY(!view->m_zoom.Any());  // not before the button is released
        QTest::mouseRelease(Canvas(fixture), Qt::LeftButton, {}, to);
        QVERIFY(view->m_zoom.x && view->m_zoom.y);
        QVERIFY(qAbs(view->m_zoom.x->min - 2) <= xUnit);
        QVERIFY(qAbs(view->m_zoom.x->max - 4) <= xUnit);

        // The window shows exactly the new range.
        Canvas(fixture)->repaint();
        const PlotMapping shown = view->LastChart()->Mapping();
        // No pixel of tolerance here: the mapping has to take over the stored range, whatever the
        // drag was rounded to.
        QCOMPARE(shown.xMin, view->m_zoom.x->min);
        QCOMPARE(shown.xMax, view->m_zoom.x->max);
        // Brings the actions up to date with the view before their enabled state is read.
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Action(ID_VIEW_RESET_ZOOM)->isEnabled());

        // A double click returns to the whole data.
        QTest::mouseDClick(Canvas(fixture), Qt::LeftButton, {}, (from + to) / 2);
        QVERIFY(!view->m_zoom.Any());
        fixture.Main().UpdateCommandUI();
        QVERIFY(!fixture.Action(ID_VIEW_RESET_ZOOM)->isEnabled());
    }

    void homeResetsTheZoomOnceTheChartWasTouchedAndAFieldKeepsIt() {
        AppFixture fixture;
        QVERIFY(StartOnExample(fixture));
        fixture.Main().activateWindow();
        // Without an active window no widget has the keyboard focus, and the focus checks below
        // would see null.
        QVERIFY(QTest::qWaitForWindowActive(&fixture.Main()));
        CWQDView* view = fixture.ActiveView();
        auto* samples = qobject_cast<QLineEdit*>(fixture.Control(1005));
        const auto dragOnChart = [&] {
            // The chart is fetched on every call, since the second drag comes after a zoom and its
            // reset.
            const ChartGeometry* chart = view->LastChart();
            const QPoint from = ToQPoint(chart->DevicePoint(2, 0.45));
            const QPoint to = ToQPoint(chart->DevicePoint(4, 0.55));
            QTest::mousePress(Canvas(fixture), Qt::LeftButton, {}, from);
            QTest::mouseMove(Canvas(fixture), to);
            QTest::mouseRelease(Canvas(fixture), Qt::LeftButton, {}, to);
            // Within a lambda a failing QVERIFY leaves only the lambda: the failure is recorded,
            // but the test goes on.
            QVERIFY(view->m_zoom.Any());
        };
        const auto pressHome = [&] {
            // The key goes to the window and not to a chosen widget, so the focus decides who
            // receives it, which is what this test is about.
            QTest::keyClick(fixture.Main().windowHandle(), Qt::Key_Home);
        };

        // The form's first field has the focus, as after the start; a drag
        // on the chart takes it, and Home resets the zoom.
        samples->setFocus(Qt::TabFocusReason);
        dragOnChart();
        QCOMPARE(QApplication::focusWidget(), Canvas(fixture));
        pressHome();
        QVERIFY(!view->m_zoom.Any());

        // A field clicked into keeps Home for its text.
        dragOnChart();
        QTest::mouseClick(samples, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), samples);
        // Puts the cursor behind the text without selecting, so that Home has a way to go and
        // position 0 shows that the field received it.
        samples->end(false);
        pressHome();
        QCOMPARE(samples->cursorPosition(), 0);
        QVERIFY(view->m_zoom.Any());
    }

    void hoverShowsTheReadoutInTheStatusBar() {
        AppFixture fixture;
        QVERIFY(StartOnExample(fixture));
        const CWQDDoc& doc = *fixture.ActiveDoc();
        const ChartGeometry* chart = fixture.ActiveView()->LastChart();
        // An index from 0; the readout counts from 1 and says "Point 31".
        const int i = 30;
        const QPoint point =
            ToQPoint(chart->DevicePoint(std::log10(doc.m_dTime[i]), doc.m_dAverage[i]));
        // A little beside the point, 2 pixels right and 1 up: the readout must pick a point that
        // is near, not only one hit exactly.
        HoverAt(fixture, point + QPoint(2, -1));
        QVERIFY2(ReadoutPane(fixture).startsWith(QStringLiteral("Point 31   t = ")),
                 qPrintable(ReadoutPane(fixture)));

        // The whole frame reads, also its gap beside the data area; outside
        // the frame there is nothing to read, nor over the form.
        const CRect frame = chart->Mapping().frame;
        HoverAt(fixture, QPoint(frame.left + 2, frame.top + 20));
        // Without "Point" in front, the text gives the pointer's own position and no measured
        // point.
        QVERIFY2(ReadoutPane(fixture).startsWith(QStringLiteral("t = ")),
                 qPrintable(ReadoutPane(fixture)));
        HoverAt(fixture, QPoint(frame.left - 3, frame.top + 20));
        QCOMPARE(ReadoutPane(fixture), QString());
        // Fills the pane again, so that the empty text after the next move comes from that move
        // and is not left over.
        HoverAt(fixture, point);
        QVERIFY(!ReadoutPane(fixture).isEmpty());
        // geometry() is relative to the control's parent, while HoverAt reads canvas coordinates;
        // the two must share their origin.
        HoverAt(fixture, fixture.Control(1005)->geometry().center());  // the Samples edit
        QCOMPARE(ReadoutPane(fixture), QString());
    }

    void exportPictureWritesTheChartAtTheChosenSizeAndResolution() {
        AppFixture fixture;
        QVERIFY(StartOnExample(fixture));
        const QString png = QString::fromStdString(fixture.TempPath("chart.png"));
        fixture.fileAnswers.push_back(png.toStdString());
        CSize offered{};
        WhenModalShows([&](QDialog& dialog) {
            auto* width = dialog.findChild<QSpinBox*>(QStringLiteral("pictureWidth"));
            auto* height = dialog.findChild<QSpinBox*>(QStringLiteral("pictureHeight"));
            // Noted before the new values overwrite them, and compared with the chart's size after
            // the command.
            offered = {width->value(), height->value()};
            width->setValue(400);
            height->setValue(300);
            dialog.findChild<QCheckBox*>(QStringLiteral("pictureHighResolution"))->setChecked(true);
            dialog.accept();
        });
        fixture.Command(ID_FILE_EXPORT_PICTURE);
        const CSize chartSize = fixture.ActiveView()->ChartPictureSize();
        QCOMPARE(offered.cx, chartSize.cx);
        QCOMPARE(offered.cy, chartSize.cy);
        const QImage image(png);
        // 400 * 300 / 96 is 1250, and 300 * 300 / 96 is 937.5, rounded up to 938.
        QCOMPARE(image.size(), QSize(1250, 938));  // 400 x 300 at 300 / 96
        // PNG stores dots per metre: 300 / 0.0254 is 11811.02.
        QCOMPARE(image.dotsPerMeterX(), 11811);    // 300 dpi
        QVERIFY(fixture.messages.empty());

        // A PDF at the offered size: one page of that many 96ths of an inch.
        const QString pdf = QString::fromStdString(fixture.TempPath("chart.pdf"));
        fixture.fileAnswers.push_back(pdf.toStdString());
        // Accepted unchanged, so the page size below also shows that the dialog offers the chart's
        // size again and not the 400 x 300 of the last export.
        WhenModalShows([](QDialog& dialog) { dialog.accept(); });
        fixture.Command(ID_FILE_EXPORT_PICTURE);
        const QSizeF page = PdfPageSize(pdf);
        // A point is 1/72 inch, so a 96th of an inch is 0.75 points: a width of 400 would give
        // 300. The tolerance of one point leaves room for rounding.
        QVERIFY(qAbs(page.width() - chartSize.cx * 0.75) < 1);
        QVERIFY(qAbs(page.height() - chartSize.cy * 0.75) < 1);
    }

    void exportPictureTakesItsTypeFromTheFilterUnlessOneWasTyped() {
        AppFixture fixture;
        QVERIFY(StartOnExample(fixture));
        struct Case {
            const char* typed;
            int filter;  // 0 PNG, 1 SVG, 2 PDF
            const char* written;
            QByteArray start;
        };
        // A name without an extension gets the filter's. A known extension wins over the filter,
        // so chart.png stays a PNG under the PDF filter. The ".v2" names no picture type, so it
        // counts as part of the name and ".pdf" is added.
        const Case cases[] = {
            {"typed-svg", 1, "typed-svg.svg", "<?xml"},
            {"chart.png", 2, "chart.png", "\x89PNG"},
            {"run.v2", 2, "run.v2.pdf", "%PDF-"},
        };
        for (const Case& c : cases) {
            fixture.fileAnswers.push_back(FileDialogAnswer(fixture.TempPath(c.typed), c.filter));
            WhenModalShows([](QDialog& dialog) { dialog.accept(); });
            fixture.Command(ID_FILE_EXPORT_PICTURE);
            QFile file(QString::fromStdString(fixture.TempPath(c.written)));
            QVERIFY2(file.open(QIODevice::ReadOnly), c.written);
            // The first bytes show that the content has the type too, not just the name.
            QCOMPARE(file.read(c.start.size()), c.start);
        }
        QVERIFY(!QFile::exists(QString::fromStdString(fixture.TempPath("typed-svg.png"))));
        QVERIFY(fixture.messages.empty());
    }

    void copyPicturePutsAnImageAndSvgOnTheClipboardAndCopyStaysText() {
        AppFixture fixture;
        QVERIFY(StartOnExample(fixture));
        fixture.Command(ID_EDIT_COPY_PICTURE);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        const CSize size = fixture.ActiveView()->ChartPictureSize();
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), QSize(size.cx, size.cy));
        // The axis title is found as a text element, so the SVG keeps its labels as text and not
        // as outlines.
        QVERIFY(data->data(QStringLiteral("image/svg+xml")).contains(">log time/us</text>"));

        fixture.Command(ID_EDIT_COPY);
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\t")));
        // The clipboard is asked afresh, as the data fetched above is only good until the
        // clipboard's content changes.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());
    }

    void printPreviewIsLandscapeAndPrintWritesTheChart() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        // No points yet: nothing to print.
        QVERIFY(!fixture.Action(ID_FILE_PRINT)->isEnabled());
        fixture.Command(ID_FILE_CLOSE);
        QVERIFY(fixture.App().OpenDocumentFile(WQD_SOURCE_DIR "/docs/example.wqd"));
        fixture.Main().UpdateCommandUI();
        QVERIFY(fixture.Action(ID_FILE_PRINT)->isEnabled());
        QVERIFY(fixture.Main().ToolBar()->actions().contains(fixture.Action(ID_FILE_PRINT)));

        bool previewShown = false;
        // Starts as the orientation not expected, so only the preview's printer can make it
        // landscape.
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        WhenModalShows([&](QDialog& dialog) {
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog)) {
                previewShown = true;
                orientation = preview->printer()->pageLayout().orientation();
            }
            // Outside the if, so that a dialog of another kind is closed as well; previewShown
            // then stays false and fails the test.
            dialog.reject();
        });
        fixture.Command(ID_FILE_PRINT_PREVIEW);
        QVERIFY(previewShown);
        QCOMPARE(orientation, QPageLayout::Landscape);

        const QString pdf = QString::fromStdString(fixture.TempPath("printout.pdf"));
        WhenModalShows([&](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            QVERIFY(print);
            // Set on the dialog's own printer, which sends the output to a file and needs no real
            // printer.
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
            print->done(QDialog::Accepted);  // as chosen, without the dialog's own fields
        });
        fixture.Command(ID_FILE_PRINT);
        const QSizeF page = PdfPageSize(pdf);
        // Also fails when no PDF was written, since -1 is not greater than -1.
        QVERIFY2(page.width() > page.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        QVERIFY(fixture.messages.empty());
    }

    void chartStartsRightOfTheFormAsLaidOut() {
        AppFixture fixture;
        QVERIFY(StartOnExample(fixture));
        CWQDView* view = fixture.ActiveView();
        const CRect controls = view->GetControlsRect();
        QVERIFY(controls.right > 0);
        // The y title, turned to read upwards, is the chart's leftmost drawing.
        CRecordingDC dc(CSize{1200, 700});
        view->OnDraw(&dc);
        // The log holds one line for each recorded call, the call's name first and a text in
        // quotes last, so both ends together pick out the title.
        const auto title = std::find_if(dc.Log().begin(), dc.Log().end(), [](const auto& line) {
            return line.starts_with("TextOut ") && line.ends_with(" \"Amplitude\"");
        });
        QVERIFY(title != dc.Log().end());
        // Skips the 8 characters of "TextOut "; stoi then reads the x coordinate and stops at the
        // first character that is no digit. The check above must come first, as end() can't be
        // dereferenced.
        const int titleLeft = std::stoi(title->substr(8));
        qInfo("form controls end at %d, the chart's y title starts at %d", controls.right,
              titleLeft);
        QVERIFY(titleLeft > controls.right);
        QVERIFY(titleLeft >= kResultPlotLeft);
    }

    void timeLabelsAreACheckItemRememberedForNewWindows() {
        AppFixture fixture;
        QVERIFY(StartOnExample(fixture));
        QVERIFY(!fixture.Action(ID_VIEW_TIME_LABELS)->isChecked());
        fixture.Command(ID_VIEW_TIME_LABELS);
        QVERIFY(fixture.ActiveView()->m_bTimeLabels);
        QVERIFY(fixture.Action(ID_VIEW_TIME_LABELS)->isChecked());
        fixture.Command(ID_WINDOW_NEW);
        // The new window is the active one now, so this is another view than the one checked
        // above, and it took the setting over without a command of its own.
        QVERIFY(fixture.ActiveView()->m_bTimeLabels);
        QVERIFY(fixture.Action(ID_VIEW_TIME_LABELS)->isChecked());
    }
};

// Generates main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_MAIN(ChartWindowTest)
#include "chart_test.moc"
