#pragma once
// The measurement browser of File > Browse folder in a test of the program
// with windows: documents written for it, its window, its table as shown
// and rows selected as the user selects them.

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTableView>
#include <QtTest>
#include <memory>
#include <string>

#include "app/browser/measurement_browser.h"
#include "app/mainfrm.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "tests/app/app_fixture.h"

namespace browsertest {

inline constexpr const char* kExample = WQD_SOURCE_DIR "/docs/example.wqd";
inline constexpr int kListedWithin = 10000;  // ms

// docs/example.wqd with the given details, saved as path.
inline void WriteDocument(const std::string& path, const std::string& sample,
                          const std::string& notes, const std::string& started) {
    std::string error;
    const std::unique_ptr<CWQDDoc> doc = ReadDocumentQuietly(kExample, error);
    QVERIFY2(doc, error.c_str());
    doc->m_details.sample = sample;
    doc->m_details.notes = notes;
    doc->m_details.run.emplace().started = started;
    QVERIFY(doc->OnSaveDocument(path));
}

inline MeasurementBrowser* Browser(AppFixture& fixture) {
    return fixture.Main().findChild<MeasurementBrowser*>(QStringLiteral("measurementBrowser"));
}

inline QTableView* Table(MeasurementBrowser& browser) {
    return browser.findChild<QTableView*>(QStringLiteral("browserTable"));
}

// The texts of a column of the table as shown, top to bottom.
inline QStringList Column(MeasurementBrowser& browser, int column) {
    const QAbstractItemModel* model = Table(browser)->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        texts << model->index(row, column).data().toString();
    }
    return texts;
}

// Selects the rows of files as clicks with Ctrl would, the last one current.
inline void SelectRows(MeasurementBrowser& browser, const QStringList& files) {
    QTableView* table = Table(browser);
    table->clearSelection();
    const QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (files.contains(model->index(row, 0).data().toString())) {
            table->selectionModel()->setCurrentIndex(
                model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

}  // namespace browsertest
