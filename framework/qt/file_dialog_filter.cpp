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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = QtPatterns(parts[i + 1]);
        if (description.isEmpty() || patterns.isEmpty()) {
            break;
        }
        // The description usually shows its patterns already: "WQD files (*.wqd)".
        qsizetype open = description.lastIndexOf('(');
        if (open >= 0 && description.endsWith(')')) {
            description = description.left(open).trimmed();
        }
        filters << description + " (" + patterns + ")";
    }
    return filters;
}

std::string WithDefaultExtension(const std::string& path, const std::string& defaultExt) {
    if (defaultExt.empty()) {
        return path;
    }
    auto slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // A leading point names a hidden file, not an extension.
    auto dot = name.find_last_of('.');
    bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
    return hasExtension ? path : path + (name.ends_with('.') ? "" : ".") + defaultExt;
}
