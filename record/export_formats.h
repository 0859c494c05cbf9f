#pragma once
// The measured data in forms that scripts read directly (wqdtool export
// --format): CSV and JSON. Both hold every valid point, each completed
// average and the running average, at full precision; neither depends on the
// process's locale.

#include <nlohmann/json.hpp>
#include <string>

class CWQDDoc;

enum class DataFormat { Csv, Json };

// A header line "time_us,average_1,...,average_N,mean" (N the completed
// averages, m_nAveragesDone), then one line per valid point. Numbers have 17
// significant digits, so that they read back bit for bit, and a point as the
// decimal separator; infinities are written "inf" and "-inf", every
// not-a-number value "nan". Lines end with a line feed.
std::string BuildCsvExport(const CWQDDoc& doc);

// {"settings": {field name of the settings block: value, ...},
//  "time_us": [...], "averages": [[...] for each completed average],
//  "mean": [...], "details": {...}}, the arrays over the valid points. The
// settings fields keep the record's names, types (m_bAdcSampleLock is true or
// false) and file order. A value that is not a finite number is null.
// "details" holds the measurement details as the file does (an empty object
// when there are none).
nlohmann::ordered_json BuildJsonExport(const CWQDDoc& doc);

// BuildCsvExport, or BuildJsonExport as text with a final line feed.
std::string FormattedExport(const CWQDDoc& doc, DataFormat format);

// The settings block by field name, as in BuildJsonExport.
nlohmann::ordered_json SettingsJson(const CWQDDoc& doc);
// The measurement details as the document's file holds them; an empty
// object when there are none.
nlohmann::ordered_json DetailsExportJson(const CWQDDoc& doc);
