/*
 * Compares the form a fit was made with to the form as it is now and puts each difference into
 * words. FitFormChanges goes through the fields in a fixed order and gathers one phrase for each
 * group that differs, worded by the helpers above it. StaleFitText joins those phrases into one
 * sentence. The functions keep no state, so setting a field back to its old value removes its
 * phrase.
 */
#include "app/fit/fit_form_change.h"

#include "record/number_text.h"

namespace {

constexpr int kTimeDigits = 6;

QString TimeText(double timeUs) {
    return QString::fromStdString(FormatSignificant(timeUs, kTimeDigits)) +
           QStringLiteral(" \u00B5s");
}

// The curve the form asks for: its model and components.
QString CurveText(const FitRequest& request) {
    // The model is tested first because the stretched curve is named without its component count.
    if (request.model == FitModel::Stretched) {
        return QStringLiteral("a stretched exponential");
    }
    if (request.components == 0) {
        return QStringLiteral("the components the data choose");
    }
    return request.components == 1 ? QStringLiteral("1 component")
                                   : QStringLiteral("%1 components").arg(request.components);
}

// Two stretched requests are the same curve whatever their counts, so a count left over from the
// other model is no change.
bool SameCurve(const FitRequest& a, const FitRequest& b) {
    return a.model == b.model && (a.model == FitModel::Stretched || a.components == b.components);
}

// With both ends set the unit stands once, after the second: "the times from 5 to 20 µs".
QString WindowText(const FitWindow& window) {
    if (window.fromUs && window.toUs) {
        return QStringLiteral("the times from %1 to %2")
            .arg(QString::fromStdString(FormatSignificant(*window.fromUs, kTimeDigits)),
                 TimeText(*window.toUs));
    }
    if (window.fromUs) {
        return QStringLiteral("the times from ") + TimeText(*window.fromUs);
    }
    if (window.toUs) {
        return QStringLiteral("the times up to ") + TimeText(*window.toUs);
    }
    return QStringLiteral("all times");
}

QString WeightsText(FitWeighting weighting) {
    switch (weighting) {
        case FitWeighting::None:
            return QStringLiteral("no weights");
        case FitWeighting::StandardError:
            return QStringLiteral("weights by the standard error of the mean");
        case FitWeighting::Automatic:
            break;
    }
    return QStringLiteral("automatic weights");
}

}  // namespace

QStringList FitFormChanges(const FitFormState& made, const FitFormState& now) {
    QStringList changes;
    if (now.each != made.each) {
        changes << (now.each ? QStringLiteral("each average")
                             : QStringLiteral("the running average"));
    }
    const FitRequest& before = made.request;
    const FitRequest& after = now.request;
    if (!SameCurve(before, after)) {
        changes << CurveText(after);
    }
    if (!(after.window == before.window)) {
        changes << WindowText(after.window);
    }
    if (after.weighting != before.weighting) {
        changes << WeightsText(after.weighting);
    }
    // Compares names and numbers, so holding the same parameter at another value is a change too.
    // The phrase describes the new form: "nothing held" once the last hold is gone.
    if (after.constraints.fixed != before.constraints.fixed) {
        changes << (after.constraints.fixed.empty() ? QStringLiteral("nothing held")
                                                    : QStringLiteral("the held values"));
    }
    if (after.constraints.bounds != before.constraints.bounds) {
        changes << (after.constraints.bounds.empty() ? QStringLiteral("no bounds")
                                                     : QStringLiteral("the bounds"));
    }
    return changes;
}

// Needs at least one change. "2 components" and "no weights" join with a comma at 12, which
// becomes " and "; three changes read "a, b and c". No phrase may contain ", " itself, or the
// wrong one could be replaced.
QString StaleFitText(const QStringList& changes) {
    QString list = changes.join(QStringLiteral(", "));
    if (changes.size() > 1) {
        const qsizetype last = list.lastIndexOf(QStringLiteral(", "));
        list.replace(last, 2, QStringLiteral(" and "));
    }
    return QStringLiteral("Fit again for ") + list + QLatin1Char('.');
}
