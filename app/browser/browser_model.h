#pragma once
// The table of the measurement browser: one row per document file, with the
// columns of a folder listing (record/document_listing.h) and, on request,
// columns of the settings the run was made with; sortable by what each
// column means (the moment, the counts; texts in their natural order,
// "leaf 9" before "leaf 10") and filtered by a text that the file name, the
// sample or the notes contain. A file that cannot be opened is greyed with
// why in words; one that ends inside the data or whose details cannot be
// read is marked beside its name.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "record/folder_scan.h"

class BrowserModel : public QAbstractTableModel {
public:
    enum Column {
        File,
        Measured,
        Sample,
        Mode,
        Averages,
        Points,
        // The columns of settings, shown on request.
        ActinicAmplitude,
        Samples,
        AveragesPlanned,
        Period,
        Notes,
        ColumnCount
    };
    // The value a column sorts by.
    static constexpr int kSortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    static bool IsOptional(int column) { return column >= ActinicAmplitude && column <= Period; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Adds the documents read, or replaces the rows of those listed already.
    void Take(std::vector<ScannedDocument> documents);
    // Removes the rows of files that are no longer there.
    void KeepOnly(const std::set<std::string>& files);
    void Clear();

    const ScannedDocument& Document(int row) const { return m_documents[row]; }
    // The stamps of the files listed, for the next look.
    std::map<std::string, FileStamp> Stamps() const;

private:
    std::vector<ScannedDocument> m_documents;
    std::map<std::string, int> m_rowOf;  // by path
};

// Why the file of row cannot be opened, naming it and the reason ("Cannot
// open sub/a.wqd: the file is empty."); empty when it can be.
QString CannotOpenText(const ListingRow& row);

class BrowserFilter : public QSortFilterProxyModel {
public:
    explicit BrowserFilter(QObject* parent);
    // Rows whose file name, sample or notes contain text (in any case); all for "".
    void SetText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Texts in their natural order: numbers within them by their value.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString m_text;
};
