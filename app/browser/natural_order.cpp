#include "app/browser/natural_order.h"

namespace {

// The end of the run of digits, or of other characters, that starts at i.
qsizetype RunEnd(const QString& text, qsizetype i) {
    const bool digits = text[i].isDigit();
    while (i < text.size() && text[i].isDigit() == digits) {
        ++i;
    }
    return i;
}

// Two runs of digits by their values: without leading zeros the longer is
// the larger, and of equal length they compare as text.
int CompareNumbers(QStringView a, QStringView b) {
    const auto significant = [](QStringView digits) {
        qsizetype zeros = 0;
        while (zeros + 1 < digits.size() && digits[zeros] == u'0') {
            ++zeros;
        }
        return digits.mid(zeros);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    if (x.size() != y.size()) {
        return x.size() < y.size() ? -1 : 1;
    }
    return x.compare(y);
}

}  // namespace

int NaturalCompare(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const qsizetype endA = RunEnd(a, i);
        const qsizetype endB = RunEnd(b, j);
        const QStringView runA = QStringView(a).mid(i, endA - i);
        const QStringView runB = QStringView(b).mid(j, endB - j);
        int order = 0;
        if (a[i].isDigit() && b[j].isDigit()) {
            order = CompareNumbers(runA, runB);
        } else {
            order = runA.compare(runB, Qt::CaseInsensitive);
        }
        if (order != 0) {
            return order;
        }
        i = endA;
        j = endB;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;  // the one that goes on comes after
    }
    // Equal but for case or leading zeros: a fixed order all the same.
    return a.compare(b);
}
