/*
 * Lets the user choose the figure a run follows and its target, and accepts only a choice that the
 * checks and the live fit allow. The rows of the figure box are the entries of kFigures in order,
 * and RowOf and kReadoutRow rely on that order, so they must change together. The handler of OK
 * reads the widgets, checks the numbers, then the target, then the live fit, and closes the dialog
 * only when all pass. Otherwise it shows the reason in the dialog and leaves it open for another
 * try.
 */
#include "app/precision_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "record/number_text.h"

namespace {

// The figures in the order the dialog offers them.
const PrecisionTarget kFigures[] = {
    {PreciseFigure::Tau, 1, 1, 0, 0},     {PreciseFigure::Tau, 2, 2, 0, 0},
    {PreciseFigure::Tau, 3, 3, 0, 0},     {PreciseFigure::Beta, 1, 1, 0, 0},
    {PreciseFigure::Readout, 1, 1, 0, 0},
};
// The index of the Readout entry in kFigures, after τ1 to τ3 in rows 0 to 2 and β in row 3.
constexpr int kReadoutRow = 4;
constexpr double kDefaultReadoutUs = 1000;

int RowOf(const PrecisionTarget& target) {
    switch (target.figure) {
        case PreciseFigure::Tau:
            // The clamp keeps the row among those of τ: a tau of 5 selects row 2, which is τ3.
            return std::clamp(target.tau, 1, 3) - 1;
        case PreciseFigure::Beta:
            return 3;
        case PreciseFigure::Readout:
            break;
    }
    return kReadoutRow;
}

QLabel* WrappedLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

// A number as the edit holds it, in the "C" locale ("2", "0.5", "2 %").
std::optional<double> NumberOf(const QLineEdit& edit) {
    QString text = edit.text().trimmed();
    if (text.endsWith(QLatin1Char('%'))) {
        text.chop(1);
    }
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString Text(double value) {
    // Six digits leave out binary rounding noise, as in 0.07 * 100 = 7.000000000000001.
    return QString::fromStdString(FormatSignificant(value, 6));
}

}  // namespace

std::string LiveFitWords(const DocumentFitJob& liveFit) {
    // Tested first, since with eachAverage set the request's model and components do not affect
    // the words.
    if (liveFit.eachAverage) {
        return "the fits of each average";
    }
    if (liveFit.request.model == FitModel::Stretched) {
        return "a stretched exponential";
    }
    const int components = liveFit.request.components;
    if (components == 0) {
        return "1 to 3 exponentials as the data choose";
    }
    return std::to_string(components) + (components == 1 ? " exponential" : " exponentials");
}

std::string CheckFigureOfLiveFit(const PrecisionTarget& target, const DocumentFitJob& liveFit) {
    const std::string fit = "The live fit, " + LiveFitWords(liveFit) + ", ";
    const bool stretched = liveFit.request.model == FitModel::Stretched;
    switch (target.figure) {
        case PreciseFigure::Readout:
            // The running average does not come from a fit, so it goes with whatever live fit is
            // set.
            return "";
        case PreciseFigure::Beta:
            return stretched && !liveFit.eachAverage ? "" : fit + "has no β.";
        case PreciseFigure::Tau:
            break;
    }
    if (liveFit.eachAverage) {
        return fit + "gives no τ of the running average.";
    }
    // A stretched exponential counts as one component, so only τ1 passes. With 2 components τ3 is
    // refused, while 0 components leave the number to the data, so no τ can be ruled out
    // beforehand.
    const int components = stretched ? 1 : liveFit.request.components;
    if (components > 0 && target.tau > components) {
        return fit + "has no τ" + std::to_string(target.tau) + ".";
    }
    return "";
}

std::optional<PrecisionChoice> AskPrecision(QWidget* parent, const PrecisionChoice& current,
                                            const DocumentFitJob& liveFit) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("precisionDialog"));
    dialog.setWindowTitle(QStringLiteral("Stop when precise"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;

    auto* figure = new QComboBox(&dialog);
    figure->setObjectName(QStringLiteral("precisionFigure"));
    for (const PrecisionTarget& choice : kFigures) {
        figure->addItem(choice.figure == PreciseFigure::Readout
                            ? QStringLiteral("Running average at")
                            : QString::fromStdString(FigureName(choice)));
    }
    figure->setCurrentIndex(RowOf(current.target));
    form->addRow(QStringLiteral("&Figure:"), figure);

    auto* time = new QLineEdit(&dialog);
    // A target that is not a readout shows the default time, so the field holds a usable number if
    // the user switches to that row.
    time->setObjectName(QStringLiteral("precisionTime"));
    time->setText(Text(current.target.figure == PreciseFigure::Readout ? current.target.timeUs
                                                                       : kDefaultReadoutUs));
    form->addRow(QStringLiteral("&Time (\u00B5s):"), time);

    auto* target = new QLineEdit(Text(current.target.relativeSe * 100), &dialog);
    target->setObjectName(QStringLiteral("precisionTarget"));
    target->setToolTip(QStringLiteral("The standard error as a percentage of the figure's value"));
    form->addRow(QStringLiteral("&Target (%):"), target);
    layout->addLayout(form);

    auto* stop = new QCheckBox(
        QStringLiteral("&Stop the run once the figure is known to within the target"), &dialog);
    stop->setObjectName(QStringLiteral("precisionStop"));
    stop->setChecked(current.stopWhenPrecise);
    layout->addWidget(stop);
    layout->addWidget(WrappedLabel(
        QStringLiteral("τ and β are those of the live fit, the fit panel's fit (now %1), made "
                       "after each average. The running average's standard error is that of "
                       "the mean of the averages. A run takes at least 3 averages and at most "
                       "the form's number; the status bar shows the figure as the run goes.")
            .arg(QString::fromStdString(LiveFitWords(liveFit))),
        "precisionNote", &dialog));
    QLabel* problem = WrappedLabel(QString(), "precisionProblem", &dialog);
    problem->hide();
    layout->addWidget(problem);

    const auto showTime = [figure, time] {
        time->setEnabled(figure->currentIndex() == kReadoutRow);
    };
    QObject::connect(figure, &QComboBox::currentIndexChanged, &dialog, showTime);
    // The current row was set before the connection was made, so the state of the time field has
    // to be set once by hand.
    showTime();

    // Filled by the handler of OK through a reference and returned after exec. A refused attempt
    // may leave it half filled, but it is returned only after a later attempt has passed every
    // check.
    PrecisionChoice chosen;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Connected to the checks instead of to QDialog::accept, so that OK cannot close the dialog on
    // a bad entry.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const auto refuse = [&](const std::string& text, QWidget* focus) {
            problem->setText(QString::fromStdString(text));
            problem->show();
            focus->setFocus();
            if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
                edit->selectAll();
            }
        };
        // Copying the table's entry sets the figure and its τ number together and clears what an
        // earlier refused attempt left in the target.
        chosen.target = kFigures[figure->currentIndex()];
        chosen.stopWhenPrecise = stop->isChecked();
        const std::optional<double> percent = NumberOf(*target);
        if (!percent) {
            return refuse("The target must be a number: a percentage such as 2.", target);
        }
        // Entered as a percentage but kept as a fraction: 2 becomes 0.02.
        chosen.target.relativeSe = *percent / 100;
        if (chosen.target.figure == PreciseFigure::Readout) {
            const std::optional<double> us = NumberOf(*time);
            if (!us) {
                return refuse("The time must be a number of µs.", time);
            }
            chosen.target.timeUs = *us;
        }
        if (const std::string error = CheckPrecisionTarget(chosen.target); !error.empty()) {
            // The check returns only a text, so the field to focus is worked out here. An entry of
            // 150 gives 1.5, outside 0 to 1, and selects the target; with a fraction inside that
            // range the time gets the focus.
            const bool ofTarget = !(chosen.target.relativeSe > 0 && chosen.target.relativeSe < 1);
            return refuse(error, ofTarget ? static_cast<QWidget*>(target) : time);
        }
        if (const std::string error = CheckFigureOfLiveFit(chosen.target, liveFit);
            !error.empty()) {
            return refuse(error, figure);
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return chosen;
}
