#include "app/browser/browser_model.h"

#include <QBrush>
#include <QPalette>
#include <limits>

namespace {

const char* const kHeaders[] = {"File",     "Measured", "Sample", "Mode",
                                "Averages", "Points",   "Notes"};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The notes in one line of the table: their first line.
QString FirstLine(const std::string& text) {
    return Text(text.substr(0, text.find('\n')));
}

// A tool tip shows text that looks like markup as rich text: the text is
// escaped, so that it shows as written, line breaks and all.
QString PlainToolTip(const std::string& text) {
    return QStringLiteral("<p style='white-space:pre-wrap'>") + Text(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

}  // namespace

int BrowserModel::rowCount(const QModelIndex& parent) const {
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
    if (role == Qt::ToolTipRole) {
        if (unreadable) {
            return PlainToolTip(row.error);
        }
        if (index.column() == Measured && !row.problem.empty()) {
            return PlainToolTip(row.problem);
        }
        return index.column() == Notes && !row.notes.empty() ? PlainToolTip(row.notes) : QVariant();
    }
    if (role == Qt::ForegroundRole && unreadable) {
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
                return Text(MessageColumnText(row));
            }
            return unreadable ? QVariant(std::numeric_limits<qint64>::min())
                              : QVariant(static_cast<qint64>(row.measuredAt.value_or(0)));
        case Sample:
            return Text(row.sample);
        case Mode:
            return Text(row.mode);
        case Averages:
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
        case Notes:
            return sorting ? Text(row.notes) : FirstLine(row.notes);
        default:
            return {};
    }
}

QVariant BrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount) {
        return QString::fromLatin1(kHeaders[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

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
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    for (ScannedDocument& document : added) {
        m_rowOf[document.path] = static_cast<int>(m_documents.size());
        m_documents.push_back(std::move(document));
    }
    endInsertRows();
}

void BrowserModel::KeepOnly(const std::set<std::string>& files) {
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (files.count(m_documents[static_cast<std::size_t>(row)].path) == 0) {
            beginRemoveRows({}, row, row);
            m_documents.erase(m_documents.begin() + row);
            endRemoveRows();
        }
    }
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
    setDynamicSortFilter(true);
}

void BrowserFilter::SetText(const QString& text) {
    m_text = text;
    invalidateRowsFilter();
}

bool BrowserFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (m_text.isEmpty()) {
        return true;
    }
    const auto* model = static_cast<const BrowserModel*>(sourceModel());
    const ListingRow& row = model->Document(sourceRow).row;
    for (const std::string* text : {&row.file, &row.sample, &row.notes}) {
        if (QString::fromStdString(*text).contains(m_text, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}
