// Temporary: makes docs/properties.png and docs/browser.png (not committed).
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

#include "app/mainfrm.h"
#include "app/measurement_browser.h"
#include "app/resources/command_ids.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"
#include "view/form_ids.h"

// Takes two pictures, the properties dialog of one measurement and the folder browser with that
// measurement selected, and saves them as PNG files. SHOTS_OUT names the target folder and
// SHOTS_FOLDER the one with the measurements, which must hold leaf3-scope.wqd.
class Shots : public QObject {
    Q_OBJECT
private slots:
    void shots() {
        const QString out = qEnvironmentVariable("SHOTS_OUT");
        const std::string folder = qEnvironmentVariable("SHOTS_FOLDER").toStdString();
        AppFixture fixture;
        QVERIFY(fixture.Start({"wqd", QString::fromStdString(folder + "/leaf3-scope.wqd")}));
        fixture.Main().resize(1280, 800);
        // Set up before the command, because a modal dialog holds up the caller until it closes;
        // reject() at the end lets the test go on.
        WhenModalShows([&](QDialog& dialog) {
            dialog.resize(560, dialog.sizeHint().height());
            QTest::qWait(200);
            dialog.grab().save(out + "/properties.png");
            dialog.reject();
        });
        fixture.Command(ID_FILE_PROPERTIES);

        // The answer has to be queued before the command that asks for a folder.
        fixture.fileAnswers.push_back(folder);
        fixture.Command(ID_FILE_BROWSE_FOLDER);
        auto* browser = fixture.Main().findChild<MeasurementBrowser*>("measurementBrowser");
        QVERIFY(browser);
        browser->resize(1280, 640);
        QTRY_VERIFY_WITH_TIMEOUT(!browser->IsListing(), 10000);
        auto* table = browser->findChild<QTableView*>("browserTable");
        table->sortByColumn(1, Qt::DescendingOrder);
        table->resizeColumnsToContents();
        // Finds the row by file name, as sorting has moved the rows.
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data().toString() == "leaf3-scope.wqd") {
                table->selectRow(row);
            }
        }
        QTest::qWait(300);
        browser->grab().save(out + "/browser.png");
    }
};

QTEST_MAIN(Shots)
#include "screenshots_tmp.moc"
