/*
 * Splits a filter at each '|' and turns the pieces, two by two, into name filters with the
 * patterns rewritten for Qt.
 */
#include "framework/qt/file_dialog_filter.h"

#include <QString>

namespace {

// "*.wqs;*.wqd" as Qt writes patterns: separated by blanks, "*.*" as "*".
QString QtPatterns(const QString& patterns) {
    QStringList result;
    for (const QString& pattern : patterns.split(';', Qt::SkipEmptyParts)) {
        QString trimmed = pattern.trimmed();
        result << (trimmed == "*.*" ? QStringLiteral("*") : trimmed);
    }
    return result.join(' ');
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // A last piece without a partner is ignored. "A|*.a||" splits into "A", "*.a" and two empty
    // pieces, and that empty pair ends the loop at the break.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = QtPatterns(parts[i + 1]);
        if (description.isEmpty() || patterns.isEmpty()) {
            break;
        }
        // The description usually shows its patterns already: "WQD files (*.wqd)".
        qsizetype open = description.lastIndexOf('(');
        // Without this cut the patterns would show twice: "Setup files (*.wqs)" is cut to "Setup
        // files" before its patterns are added again.
        if (open >= 0 && description.endsWith(')')) {
            description = description.left(open).trimmed();
        }
        filters << description + " (" + patterns + ")";
    }
    return filters;
}
