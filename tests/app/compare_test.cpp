// Window > Compare in the program with windows: the open documents and files
// read for the comparison in a checklist, each checked one drawn in its own
// colour, the overlay following a run and the documents that open and close,
// the overlay as a picture, and the checked documents fitted together.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "app/compare/compare_window.h"
#include "app/mainfrm.h"
#include "app/resources/command_ids.h"
#include "app/wqd.h"
#include "framework/host.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/form_ids.h"

namespace {

constexpr const char* kExample = WQD_SOURCE_DIR "/docs/example.wqd";
#define kFitting WQD_SOURCE_DIR "/docs/fitting"
// The first two colours of the overlay.
const QRgb kFirstColour = qRgb(0x1F, 0x77, 0xB4);
const QRgb kSecondColour = qRgb(0xFF, 0x7F, 0x0E);

CompareWindow* Comparison(AppFixture& fixture) {
    return fixture.Main().findChild<CompareWindow*>(QStringLiteral("compareWindow"));
}

QStringList ListedNames(CompareWindow& window) {
    auto* list = window.findChild<QListWidget*>(QStringLiteral("compareList"));
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        names << list->item(i)->text();
    }
    return names;
}

// Pixels of the chart of window in colour, as drawn now.
int PixelsOf(QWidget& window, const char* chart, QRgb colour) {
    const QImage image = window.findChild<QWidget*>(QString::fromLatin1(chart))
                             ->grab()
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            count += (line[x] & 0xFFFFFF) == (colour & 0xFFFFFF);
        }
    }
    return count;
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

}  // namespace

class CompareTest : public QObject {
    Q_OBJECT

private slots:
    void overlaysTheOpenDocumentsAndFollowsThem() {
        AppFixture fixture;
        QVERIFY(fixture.Start({"wqd", kExample}));
        fixture.Command(ID_WINDOW_COMPARE);
        CompareWindow* window = Comparison(fixture);
        QVERIFY(window && window->isVisible());
        QCOMPARE(ListedNames(*window), QStringList{"example.wqd"});
        QVERIFY(PixelsOf(*window, "compareChart", kFirstColour) > 100);

        // A new document joins, without data until its run.
        fixture.Command(ID_FILE_NEW);
        QCOMPARE(ListedNames(*window), (QStringList{"example.wqd", "WQD1"}));
        const int legendOnly =
            PixelsOf(*window, "compareChart", kSecondColour);  // its swatch in the legend
        fixture.Measure({{IDC_PULSES, "60"}, {IDC_SEPARATION_MAX, "100000"}, {IDC_AVERAGES, "1"}});
        QCOMPARE(fixture.ActiveDoc()->m_nAveragesDone, 1);
        QVERIFY(PixelsOf(*window, "compareChart", kSecondColour) > legendOnly + 100);

        // The window draws again when a document tells it of a change, and
        // not otherwise.
        auto* chart = window->findChild<QWidget*>("compareChart");
        QCoreApplication::processEvents();
        PaintCounter paints(chart);
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);
        fixture.ActiveDoc()->m_dAverage[10] *= 2;
        fixture.ActiveDoc()->SetModifiedFlag(true);
        QTRY_VERIFY(paints.count > 0);

        // Normalised to the maximum, the curves move.
        const QImage plain = window->findChild<QWidget*>("compareChart")->grab().toImage();
        auto* normalization = window->findChild<QComboBox*>(QStringLiteral("compareNormalization"));
        normalization->setCurrentIndex(normalization->findText(QStringLiteral("To the maximum")));
        QCOMPARE(window->Documents().m_normalization, Normalization::Max);
        QVERIFY(window->findChild<QWidget*>("compareChart")->grab().toImage() != plain);

        // Unchecked, a document leaves the overlay; the others keep their colours.
        auto* list = window->findChild<QListWidget*>(QStringLiteral("compareList"));
        list->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(window->Documents().Curves().size(), std::size_t(1));
        QCOMPARE(window->Documents().Curves()[0].name, std::string("WQD1"));
        QCOMPARE(PixelsOf(*window, "compareChart", kFirstColour), 0);
        QVERIFY(PixelsOf(*window, "compareChart", kSecondColour) > legendOnly + 100);

        // A closed document leaves the list.
        fixture.messageAnswers.push_back(IDNO);  // do not save WQD1
        fixture.Command(ID_FILE_CLOSE);
        QCOMPARE(ListedNames(*window), QStringList{"example.wqd"});
    }

    void overlayIsExportedAndCopiedAsAPictureWithTheChosenTimeLabels() {
        AppFixture fixture;
        QVERIFY(fixture.Start({"wqd", kExample}));
        fixture.Command(ID_WINDOW_COMPARE);
        CompareWindow* window = Comparison(fixture);
        QVERIFY(window);
        const auto copiedSvg = [&] {
            QTest::mouseClick(window->findChild<QPushButton*>("compareCopyPicture"),
                              Qt::LeftButton);
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data ? QString::fromUtf8(data->data(QStringLiteral("image/svg+xml")))
                        : QString();
        };
        QString svg = copiedSvg();
        QVERIFY(svg.contains(QStringLiteral(">log time/us</text>")));
        QVERIFY(svg.contains(QStringLiteral(">example.wqd</text>")));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());

        // View > Time labels, chosen in a measurement window, reaches the overlay.
        fixture.Command(ID_VIEW_TIME_LABELS);
        svg = copiedSvg();
        QVERIFY(svg.contains(QStringLiteral(">time</text>")));
        QVERIFY(svg.contains(QStringLiteral(">10 \u00B5s</text>")));

        // Export picture: the type the filter chose, at the overlay's size.
        const std::string path = fixture.TempPath("overlay");
        fixture.fileAnswers.push_back(FileDialogAnswer(path, 2));  // PDF documents
        WhenModalShows([](QDialog& dialog) { dialog.accept(); });
        QTest::mouseClick(window->findChild<QPushButton*>("compareExportPicture"), Qt::LeftButton);
        QFile pdf(QString::fromStdString(path + ".pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(fixture.messages.empty());
    }

    void addFileReadsADocumentForTheComparisonAlone() {
        AppFixture fixture;
        QVERIFY(fixture.Start());
        fixture.Command(ID_WINDOW_COMPARE);
        CompareWindow* window = Comparison(fixture);
        QVERIFY(window);
        auto* addFile = window->findChild<QPushButton*>(QStringLiteral("compareAddFile"));
        fixture.fileAnswers.push_back(std::string(kExample));
        QTest::mouseClick(addFile, Qt::LeftButton);
        QCOMPARE(ListedNames(*window), (QStringList{"WQD1", "example.wqd"}));
        QVERIFY(PixelsOf(*window, "compareChart", kSecondColour) > 100);
        QCOMPARE(fixture.App().Documents().size(), std::size_t(1));  // not opened as a document

        // A file that is not a document: the open's message, nothing added.
        const std::string notADocument = fixture.TempPath("notes.wqd");
        QFile file(QString::fromStdString(notADocument));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
        file.close();
        fixture.fileAnswers.push_back(notADocument);
        QTest::mouseClick(addFile, Qt::LeftButton);
        QCOMPARE(fixture.messages.size(), std::size_t(1));
        QCOMPARE(ListedNames(*window).size(), 2);
    }

    void fitsTheCheckedDocumentsTogether() {
        AppFixture fixture;
        QVERIFY(fixture.Start({"wqd", kExample}));
        fixture.Command(ID_WINDOW_COMPARE);
        CompareWindow* window = Comparison(fixture);
        QVERIFY(window);
        fixture.fileAnswers.push_back(std::string(kExample));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("compareAddFile")),
                          Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("compareFit")),
                          Qt::LeftButton);
        auto* dialog = window->findChild<QDialog*>(QStringLiteral("globalFit"));
        QVERIFY(dialog && dialog->isVisible());
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("fitMessage"));
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("fitTable"));
        auto* run = dialog->findChild<QPushButton*>(QStringLiteral("fitRun"));

        dialog->findChild<QSpinBox*>(QStringLiteral("fitComponents"))->setValue(2);
        QVERIFY(
            !dialog->findChild<QCheckBox*>(QStringLiteral("fitShare_tau3"))->isVisibleTo(dialog));
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY2(table->rowCount() > 0, qPrintable(message->text()));
        // The shared τ once, then each document's own parameters.
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("tau1 [\u00B5s]"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("tau2 [\u00B5s]"));
        QCOMPARE(table->item(2, 0)->text(), QStringLiteral("c [example.wqd]"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitCopy")),
                          Qt::LeftButton);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(
            QStringLiteral("parameter\tvalue\tstandard error\ntau1 [us]\t")));

        // τ2 each document's own.
        dialog->findChild<QCheckBox*>(QStringLiteral("fitShare_tau2"))->setChecked(false);
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY2(table->rowCount() > 0, qPrintable(message->text()));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("c [example.wqd]"));

        // The chart draws what was fitted.
        QVERIFY(PixelsOf(*dialog, "fitTogetherChart", kFirstColour) > 0);
        QVERIFY(PixelsOf(*dialog, "fitTogetherChart", kSecondColour) > 0);

        // One document checked: nothing to fit together.
        window->findChild<QListWidget*>(QStringLiteral("compareList"))
            ->item(1)
            ->setCheckState(Qt::Unchecked);
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(message->text(),
                 QStringLiteral("Check at least two documents to fit them together."));
        QCOMPARE(PixelsOf(*dialog, "fitTogetherChart", kFirstColour), 0);
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("fitSaveCsv"))->isEnabled());
    }

    void fitTogetherOpensForItsTableWithinTheScreenAndGivesItsResultsAsCsv() {
        AppFixture fixture;
        QVERIFY(fixture.Start({"wqd", kFitting "/flash200.wqd"}));
        fixture.Command(ID_WINDOW_COMPARE);
        CompareWindow* window = Comparison(fixture);
        for (const char* file : {kFitting "/flash500.wqd", kFitting "/flash1000.wqd"}) {
            fixture.fileAnswers.push_back(std::string(file));
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("compareAddFile")),
                              Qt::LeftButton);
        }
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("compareFit")),
                          Qt::LeftButton);
        auto* dialog = window->findChild<QDialog*>(QStringLiteral("globalFit"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("fitTable"));
        auto* run = dialog->findChild<QPushButton*>(QStringLiteral("fitRun"));
        const QRect area = dialog->screen()->availableGeometry();
        // No column titles before there are results.
        QVERIFY(table->horizontalHeader()->isHidden());

        // Open at the size of the table of the fit the form asks for: the
        // fit shows every row without growing.
        const int opened = dialog->height();
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(table->rowCount(), 19);  // τ1, then c and A1, RMS, R², amplitudes' time each
        QVERIFY(table->horizontalHeader()->isVisible());
        QCOMPARE(dialog->height(), opened);
        QCOMPARE(table->verticalScrollBar()->maximum(), 0);
        QVERIFY(area.contains(dialog->frameGeometry()));

        // A larger table: the window grows for it.
        dialog->findChild<QSpinBox*>(QStringLiteral("fitComponents"))->setValue(3);
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(table->rowCount(), 27);
        QVERIFY(dialog->height() > opened);
        QCOMPARE(table->verticalScrollBar()->maximum(), 0);
        QVERIFY(area.contains(dialog->frameGeometry()));

        // As far as the screen goes; a table larger than that scrolls.
        for (int copy = 0; copy < 5; ++copy) {
            const std::string path = fixture.TempPath("flash" + std::to_string(copy) + ".wqd");
            QVERIFY(QFile::copy(kFitting "/flash500.wqd", QString::fromStdString(path)));
            fixture.fileAnswers.push_back(path);
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("compareAddFile")),
                              Qt::LeftButton);
        }
        QTest::mouseClick(run, Qt::LeftButton);
        QCOMPARE(table->rowCount(), 62);
        QCOMPARE(dialog->frameGeometry().height(), area.height());
        QVERIFY(area.contains(dialog->frameGeometry()));
        QVERIFY(table->verticalScrollBar()->maximum() > 0);

        // The table as CSV, on the clipboard and in a file.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitCopyCsv")),
                          Qt::LeftButton);
        const QString csv = QGuiApplication::clipboard()->text();
        QStringList lines = csv.split('\n');
        QCOMPARE(lines.takeLast(), QString());  // every line ends with a line feed
        QCOMPARE(lines.size(), 1 + table->rowCount());
        QCOMPARE(lines[0], QStringLiteral("parameter,value,standard error"));
        for (int row = 0; row < table->rowCount(); ++row) {
            QCOMPARE(lines[row + 1].section(',', 1, 1), table->item(row, 1)->text());
        }
        QVERIFY(lines.contains(QStringLiteral("points,800,")));
        QVERIFY(csv.contains(QStringLiteral("\nc [flash1000.wqd],")));
        const std::string path = fixture.TempPath("together.csv");
        fixture.fileAnswers.push_back(path);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("fitSaveCsv")),
                          Qt::LeftButton);
        QFile saved(QString::fromStdString(path));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), csv);
        QVERIFY(fixture.messages.empty());
    }
};

QTEST_MAIN(CompareTest)
#include "compare_test.moc"
