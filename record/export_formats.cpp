/*
 * Formats a document's data as CSV or JSON, with FormattedExport choosing between the two. Both
 * take their loop bounds from the same clamped counts, so they cover the same points and averages.
 * The CSV holds the curves only; the JSON adds the settings and the measurement details.
 */
#include "record/export_formats.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "record/number_text.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"

namespace {

// Enough significant digits for every double to read back as itself.
constexpr int kRoundTripDigits = 17;

int PointCount(const CWQDDoc& doc) {
    // Bounds the loops over the arrays whatever count the document carries: -3 gives 0, and
    // anything above kMaxPoints gives kMaxPoints.
    return std::clamp(doc.m_nPoints, 0, kMaxPoints);
}

int AverageCount(const CWQDDoc& doc) {
    return std::clamp(doc.m_nAveragesDone, 0, kMaxCurves);
}

nlohmann::ordered_json JsonNumber(double value) {
    // JSON has no notation for NaN or infinity, so such a value becomes null and the array keeps
    // its length and positions.
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json JsonArray(const double* values, int count) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        array.push_back(JsonNumber(values[i]));
    }
    return array;
}

}  // namespace

std::string BuildCsvExport(const CWQDDoc& doc) {
    const int averages = AverageCount(doc);
    std::string text = "time_us";
    // Columns are numbered from 1 while rows count from 0: two averages give
    // time_us,average_1,average_2,mean. The loop over the points must write its values in this
    // same order.
    for (int row = 0; row < averages; ++row) {
        text += ",average_" + std::to_string(row + 1);
    }
    text += ",mean\n";
    const auto number = [](double value) { return FormatSignificant(value, kRoundTripDigits); };
    for (int i = 0; i < PointCount(doc); ++i) {
        text += number(doc.m_dTime[i]);
        for (int row = 0; row < averages; ++row) {
            text += ',' + number(doc.m_dCurve[row][i]);
        }
        text += ',' + number(doc.m_dAverage[i]) + '\n';
    }
    return text;
}

nlohmann::ordered_json SettingsJson(const CWQDDoc& doc) {
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    ForEachSettingsField(
        [&settings](const char* name, const auto& field) {
            // Chosen at compile time for each field's type: doubles may be non-finite and go
            // through JsonNumber, the other types are stored as they are.
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, double>) {
                settings[name] = JsonNumber(field);
            } else {
                settings[name] = field;
            }
        },
        doc);
    return settings;
}

nlohmann::ordered_json DetailsExportJson(const CWQDDoc& doc) {
    // Empty details give {}, so the details key is present in the export either way. The document
    // is also passed as the source of the record's own fields.
    return doc.m_details.IsEmpty() ? nlohmann::ordered_json::object()
                                   : DetailsJson(doc.m_details, doc);
}

nlohmann::ordered_json BuildJsonExport(const CWQDDoc& doc) {
    const int points = PointCount(doc);
    nlohmann::ordered_json averages = nlohmann::ordered_json::array();
    for (int row = 0; row < AverageCount(doc); ++row) {
        averages.push_back(JsonArray(doc.m_dCurve[row], points));
    }
    return {{"settings", SettingsJson(doc)},
            {"time_us", JsonArray(doc.m_dTime, points)},
            {"averages", averages},
            {"mean", JsonArray(doc.m_dAverage, points)},
            {"details", DetailsExportJson(doc)}};
}

std::string FormattedExport(const CWQDDoc& doc, DataFormat format) {
    // dump() without an indent writes the whole object on one line, and the newline ends it as a
    // text line.
    return format == DataFormat::Csv ? BuildCsvExport(doc) : BuildJsonExport(doc).dump() + "\n";
}
