#pragma once
// The steps a plan resolves to, before Start, as a table: the dry run in the
// window. A row per step: its number, its label, the value of each field the
// ladders vary (by the field's label and unit), its averages, the darkness
// before it or its interval, when it starts after the series' start and how
// long it takes, as the estimate of the series has them.

#include <QAbstractTableModel>
#include <vector>

#include "series/series_estimate.h"
#include "series/series_steps.h"

class SeriesPreviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The steps of series, timed with the link's times; no steps for none.
    void Show(const ResolvedSeries& series, const LinkTimes& link);
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ResolvedSeries m_series;
    std::vector<std::string> m_varied;  // the fields the ladders vary
    std::vector<StepTimes> m_times;
};

// "0:05:00", "1:02:03": a moment from the series' start, to the second.
std::string ClockText(double seconds);
