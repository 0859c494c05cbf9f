/*
 * Holds the scanned documents in a vector and presents them as table cells, with a map from path
 * to row beside it that must stay in step with the vector. A scan's batches replace the rows of
 * known paths in place and append the others; afterwards the rows of vanished files are taken out.
 * Each cell answers separately for display, sorting, tool tip, icon and colour. The filter proxy
 * on top sorts by the values of the sort role, but reads the document itself when it matches the
 * filter text.
 */
#include "app/browser/browser_model.h"

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <limits>

#include "app/browser/natural_order.h"
#include "record/details_trailer.h"
#include "record/run_fields.h"

namespace {

// The settings' columns are named by the fields' labels (record/run_fields.h).
const char* const kHeaders[] = {
    "File",  "Measured", "Sample",           "Mode",  "Averages", "Points",
    nullptr, nullptr,    "Averages planned", nullptr, "Notes"};
// Stops the build when a column is added without an entry here; it checks the number, not the
// order. The null entries belong to the columns whose title headerData takes from a field's label.
static_assert(std::size(kHeaders) == BrowserModel::ColumnCount);

QString FieldLabel(int CWQDDoc::*member) {
    return QString::fromStdString(RunFieldOf(member)->LabelWithUnit());
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The notes in one line of the table: their first line.
QString FirstLine(const std::string& text) {
    // Without a line break find gives npos, and substr then takes the whole text.
    return Text(text.substr(0, text.find('\n')));
}

// A tool tip shows text that looks like markup as rich text: the text is
// escaped, so that it shows as written, line breaks and all.
QString PlainToolTip(const std::string& text) {
    return QStringLiteral("<p style='white-space:pre-wrap'>") + Text(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

// A reason in words as a sentence of its own.
QString Sentence(const std::string& reason) {
    QString text = Text(reason);
    // An empty reason stays empty, as text[0] needs a character to be there.
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
        text += QLatin1Char('.');
    }
    return text;
}

// What is amiss with a file that opens: it ends inside the data, or its
// details cannot be read; empty when nothing is.
QString Marks(const ListingRow& row) {
    QStringList marks;
    if (!row.problem.empty()) {
        marks << Sentence(row.problem);
    }
    if (!row.detailsProblem.empty()) {
        marks << Text(DetailsProblemText(row.detailsProblem));
    }
    return marks.join(QLatin1Char('\n'));
}

// An error outranks the marks: a file that cannot be opened gets the critical icon whatever else
// is set. The icons are fetched at first use, when the application and its style exist, and shared
// by later calls.
QVariant FileDecoration(const ListingRow& row) {
    if (!row.error.empty()) {
        static const QIcon unreadable =
            QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
        return unreadable;
    }
    if (!row.problem.empty() || !row.detailsProblem.empty()) {
        static const QIcon marked =
            QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return marked;
    }
    return {};
}

}  // namespace

QString CannotOpenText(const ListingRow& row) {
    if (row.error.empty()) {
        return {};
    }
    if (row.errorReason.empty()) {
        return Text(row.error);  // it names the file and the cause
    }
    // Both texts go in with one arg call: with chained calls a "%1" inside a file name would be
    // taken for the next place to fill.
    return QStringLiteral("Cannot open %1: %2.").arg(Text(row.file), Text(row.errorReason));
}

int BrowserModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent, which is a cell, has no rows of its own.
    return parent.isValid() ? 0 : static_cast<int>(m_documents.size());
}

int BrowserModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BrowserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ListingRow& row = m_documents[static_cast<std::size_t>(index.row())].row;
    const bool unreadable = !row.error.empty();
    // The first match wins. An unreadable file says why on each of its cells; otherwise only the
    // file name, the moment and the notes can have a tip. The invalid QVariant for the rest
    // matters: CutTextTips then shows the cell's own text if it is cut.
    if (role == Qt::ToolTipRole) {
        if (unreadable) {
            return PlainToolTip(CannotOpenText(row).toStdString());
        }
        if (index.column() == File && !Marks(row).isEmpty()) {
            return PlainToolTip(row.file + '\n' + Marks(row).toStdString());
        }
        if (index.column() == Measured && !row.problem.empty()) {
            return PlainToolTip(row.problem);
        }
        return index.column() == Notes && !row.notes.empty() ? PlainToolTip(row.notes) : QVariant();
    }
    if (role == Qt::DecorationRole) {
        return index.column() == File ? FileDecoration(row) : QVariant();
    }
    if (role == Qt::ForegroundRole && unreadable) {
        // The disabled text brush of the application's palette, so that the grey suits its
        // colours.
        return QPalette().brush(QPalette::Disabled, QPalette::Text);
    }
    if (role != Qt::DisplayRole && role != kSortRole) {
        return {};
    }
    const bool sorting = role == kSortRole;
    switch (index.column()) {
        case File:
            return Text(row.file);
        case Measured:
            if (!sorting) {
                // The row of an unreadable file has no moment to show, so this column carries the
                // reason instead, when there is one apart from the full error text.
                return unreadable && !row.errorReason.empty() ? Sentence(row.errorReason)
                                                              : Text(MessageColumnText(row));
            }
            // In ascending order unreadable files come first, through the lowest value there is; a
            // readable one without a moment counts as 0.
            return unreadable ? QVariant(std::numeric_limits<qint64>::min())
                              : QVariant(static_cast<qint64>(row.measuredAt.value_or(0)));
        case Sample:
            return Text(row.sample);
        case Mode:
            return Text(row.mode);
        case Averages:
            // A number, so that rows sort by the averages done alone: 9/100 comes before 10/20.
            if (sorting) {
                return row.averagesDone;
            }
            return unreadable
                       ? QString()
                       : QStringLiteral("%1/%2").arg(row.averagesDone).arg(row.averagesPlanned);
        case Points:
            if (sorting) {
                return row.points;
            }
            return unreadable ? QString() : QString::number(row.points);
        case ActinicAmplitude:
        case Samples:
        case AveragesPlanned:
        case Period: {
            const int value = index.column() == ActinicAmplitude  ? row.actinicAmplitude
                              : index.column() == Samples         ? row.samples
                              : index.column() == AveragesPlanned ? row.averagesPlanned
                                                                  : row.period;
            // Unreadable files show an empty cell but still sort by the number their row holds.
            if (sorting) {
                return value;
            }
            return unreadable ? QString() : QString::number(value);
        }
        case Notes:
            // Sorting takes the whole notes, so two rows that show the same first line are still
            // ordered by the lines below it.
            return sorting ? Text(row.notes) : FirstLine(row.notes);
        default:
            return {};
    }
}

QVariant BrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row numbers, other roles and sections out of range are left to the base class; the range
    // check also guards the index into kHeaders.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount) {
        switch (section) {
            case ActinicAmplitude:
                return FieldLabel(&CWQDDoc::m_nActinicAmplitude);
            case Samples:
                return FieldLabel(&CWQDDoc::m_nPulses);
            case Period:
                return FieldLabel(&CWQDDoc::m_nRepetition);
            default:
                return QString::fromLatin1(kHeaders[section]);
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Replacing a known document keeps its row number, so m_rowOf stays right and views need only
// dataChanged. New documents are collected first and inserted as one block, with one notice to the
// views instead of one for each.
void BrowserModel::Take(std::vector<ScannedDocument> documents) {
    std::vector<ScannedDocument> added;
    for (ScannedDocument& document : documents) {
        const auto known = m_rowOf.find(document.path);
        if (known == m_rowOf.end()) {
            added.push_back(std::move(document));
            continue;
        }
        m_documents[static_cast<std::size_t>(known->second)] = std::move(document);
        emit dataChanged(index(known->second, 0), index(known->second, ColumnCount - 1));
    }
    if (added.empty()) {
        return;
    }
    const int first = rowCount();
    // The last row is inclusive: with 5 rows listed and 3 added, first is 5 and last is 7. An
    // empty block would put last before first, hence the return above.
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    for (ScannedDocument& document : added) {
        m_rowOf[document.path] = static_cast<int>(m_documents.size());
        m_documents.push_back(std::move(document));
    }
    endInsertRows();
}

void BrowserModel::KeepOnly(const std::set<std::string>& files) {
    // From the bottom up, so that erasing a row does not shift those still to be looked at.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (files.count(m_documents[static_cast<std::size_t>(row)].path) == 0) {
            beginRemoveRows({}, row, row);
            m_documents.erase(m_documents.begin() + row);
            endRemoveRows();
        }
    }
    // Erasing moved the later rows up, so the map is built anew; a stale entry would make Take
    // overwrite another file's row.
    m_rowOf.clear();
    for (std::size_t row = 0; row < m_documents.size(); ++row) {
        m_rowOf[m_documents[row].path] = static_cast<int>(row);
    }
}

void BrowserModel::Clear() {
    beginResetModel();
    m_documents.clear();
    m_rowOf.clear();
    endResetModel();
}

std::map<std::string, FileStamp> BrowserModel::Stamps() const {
    std::map<std::string, FileStamp> stamps;
    for (const ScannedDocument& document : m_documents) {
        stamps[document.path] = document.stamp;
    }
    return stamps;
}

BrowserFilter::BrowserFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(BrowserModel::kSortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    // Rows are sorted and filtered again as the model reports changes, so a scan's batches fall
    // into place while they arrive.
    setDynamicSortFilter(true);
}

void BrowserFilter::SetText(const QString& text) {
    m_text = text;
    // The text affects only which rows are accepted.
    invalidateRowsFilter();
}

bool BrowserFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (m_text.isEmpty()) {
        return true;
    }
    // The source model must be a BrowserModel, as the cast does not check it.
    const auto* model = static_cast<const BrowserModel*>(sourceModel());
    const ListingRow& row = model->Document(sourceRow).row;
    for (const std::string* text : {&row.file, &row.sample, &row.notes}) {
        if (QString::fromStdString(*text).contains(m_text, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

bool BrowserFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // Only two texts are compared naturally; counts and moments come from the sort role as numbers
    // and are compared by the base class.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        return NaturalCompare(a.toString(), b.toString()) < 0;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
