/*
 * Presents a resolved series as a read-only table for a view. Show stores the series, the names of
 * its varied fields and the estimated times; data and headerData then work out each cell from
 * these three. The columns come in three groups, fixed, varied and trailing, and the width of the
 * middle group changes with the series. Both methods must split a column number in the same way,
 * or titles and values no longer match.
 */
#include "app/series/series_preview.h"

#include <cmath>

#include "series/step_settings.h"

namespace {

// The columns before and after those of the varied fields.
enum LeadingColumn { kStep, kLabel, kLeading };
// These count from the end of the varied columns, and kTrailing is their number. With two varied
// fields Averages is column 2 + 2 + 0 = 4. kTrailingTitles must keep the same order.
enum TrailingColumn { kAverages, kWait, kStarts, kTakes, kTrailing };
const char* const kTrailingTitles[] = {"Averages", "Before it", "Starts at", "Takes"};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Rounds to whole seconds first, so that 59.6 becomes 0:01:00 and not 0:00:60. Negative times
// count as 0, and the hours are not limited to two digits.
std::string ClockText(double seconds) {
    const long total = std::lround(std::max(seconds, 0.0));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

// The three members belong together, since data uses one row number for both the steps and the
// times. They change inside a model reset, so a view drops its old rows and columns.
void SeriesPreviewModel::Show(const ResolvedSeries& series, const LinkTimes& link) {
    beginResetModel();
    m_series = series;
    m_varied = series.VariedFields();
    m_times = EstimateStepTimes(series, 0, link);
    endResetModel();
}

void SeriesPreviewModel::Clear() {
    Show(ResolvedSeries{}, LinkTimes{});
}

// A valid parent means a cell, and cells of a flat table have no children.
int SeriesPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_series.steps.size());
}

int SeriesPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kLeading + static_cast<int>(m_varied.size()) + kTrailing;
}

QVariant SeriesPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)) {
        return {};
    }
    const int column = index.column();
    const int varied = static_cast<int>(m_varied.size());
    // The step number, the varied values and the averages are aligned to the right; texts and
    // times keep the view's default.
    const bool number = column == kStep || (column >= kLeading && column < kLeading + varied) ||
                        column == kLeading + varied + kAverages;
    if (role == Qt::TextAlignmentRole) {
        return number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    const SeriesStep& step = m_series.steps[static_cast<std::size_t>(index.row())];
    if (column == kStep) {
        return step.number;
    }
    if (column == kLabel) {
        return Text(step.label);
    }
    if (column < kLeading + varied) {
        const std::string& field = m_varied[static_cast<std::size_t>(column - kLeading)];
        // The pointer is used without a test, so every name in m_varied has to be one that
        // FindSettingField knows.
        const SettingField& setting = *FindSettingField(field);
        // A step the ladder does not vary shows the value it runs at all the same;
        // the unit is the column's.
        return Text(setting.ValueText(setting.Read(step.settings), false));
    }
    const StepTimes& times = m_times[static_cast<std::size_t>(index.row())];
    // Takes away the columns to the left, which leaves a value of TrailingColumn.
    switch (column - kLeading - varied) {
        case kAverages:
            return step.settings.m_nAverages;
        case kWait:
            return Text(StepWaitText(step));
        case kStarts:
            return Text(ClockText(times.startS));
        case kTakes:
            return Text(SpanText(times.endS - times.startS));
        default:
            return {};
    }
}

QVariant SeriesPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const int varied = static_cast<int>(m_varied.size());
    if (section == kStep) {
        return QStringLiteral("Step");
    }
    if (section == kLabel) {
        return QStringLiteral("Label");
    }
    if (section < kLeading + varied) {
        return Text(FindSettingField(m_varied[static_cast<std::size_t>(section - kLeading)])
                        ->LabelWithUnit());
    }
    // The bound keeps the index inside kTrailingTitles; a section beyond it has no title.
    const int trailing = section - kLeading - varied;
    return trailing < kTrailing ? QString::fromLatin1(kTrailingTitles[trailing]) : QVariant();
}
