/*
 * Lists the instruments that can be chosen and asks the user for one in a modal dialog.
 * InstrumentOptions gathers the choices, each with a device string made by DeviceValue;
 * AskInstrument shows them as radio buttons and returns the string of the chosen one, or nothing
 * on Cancel. Each button's id in the group is its index in the options, and the row for a typed
 * path takes the next id, which is how the answer is told apart at the end.
 */
#include "app/instrument_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "device/attached_devices.h"
#include "device/bridge_backend.h"
#include "device/bridge_selection.h"

namespace {

using Kind = DeviceChoice::Kind;

QLabel* WrappedLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

}  // namespace

std::vector<InstrumentOption> InstrumentOptions() {
    // Offered whether or not anything is attached. This entry and the simulated one leave out the
    // attached flag, by which AskInstrument decides whether to say that nothing is attached.
    std::vector<InstrumentOption> options{
        {"First FTDI bridge (device index 0)", DeviceValue({Kind::Ftdi, ""})}};
    std::string error;
    // Without this backend the attached bridges are left out and its error is dropped; the other
    // choices are still offered.
    if (std::unique_ptr<IBridgeBackend> libftdi = MakeBridgeBackend("ftdi", error)) {
        for (const AttachedBridge& bridge : ListAttachedBridges(*libftdi)) {
            // A bridge is chosen by its serial number. One without it would get the same device
            // string as the first entry, so it is not listed.
            if (!bridge.info.serialNumber.empty()) {
                options.push_back({DescribeAttachedBridge(bridge),
                                   DeviceValue({Kind::Ftdi, bridge.info.serialNumber}), true});
            }
        }
    }
    for (const UsbSerialTty& tty : ListUsbSerialTtys()) {
        options.push_back({DescribeUsbSerialTty(tty), DeviceValue({Kind::Tty, tty.path}), true});
    }
    options.push_back({"Simulated instrument", DeviceValue({Kind::Sim, ""})});
    return options;
}

std::optional<std::string> AskInstrument(QWidget* parent,
                                         const std::vector<InstrumentOption>& options,
                                         const std::string& current) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("instrumentDialog"));
    dialog.setWindowTitle(QStringLiteral("Instrument"));
    auto* layout = new QVBoxLayout(&dialog);
    if (std::none_of(options.begin(), options.end(),
                     [](const InstrumentOption& option) { return option.attached; })) {
        layout->addWidget(WrappedLabel(QString::fromUtf8(kNothingAttachedText),
                                       "instrumentNothingAttached", &dialog));
    }
    auto* group = new QButtonGroup(&dialog);
    bool checked = false;
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* button = new QRadioButton(QString::fromStdString(options[i].text), &dialog);
        button->setObjectName(QStringLiteral("instrument%1").arg(i));
        // Matches the whole device string; checked remembers whether any option was the current
        // one.
        button->setChecked(options[i].device == current);
        checked = checked || button->isChecked();
        group->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
    }
    // A serial device by its path: a tty the list does not show.
    auto* pathRow = new QHBoxLayout;
    auto* pathButton = new QRadioButton(QStringLiteral("Serial &device:"), &dialog);
    pathButton->setObjectName(QStringLiteral("instrumentPathChoice"));
    auto* path = new QLineEdit(&dialog);
    path->setObjectName(QStringLiteral("instrumentPath"));
    path->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    path->setAccessibleName(QStringLiteral("Serial device path"));
    std::string unused;
    const DeviceChoice currentChoice = ParseDeviceChoice(current, unused);
    // A current tty that is not listed goes into the path field. Anything else unlisted, such as a
    // bridge since unplugged, falls back to the first option, so options must not be empty.
    if (!checked && currentChoice.kind == Kind::Tty) {
        path->setText(QString::fromStdString(currentChoice.argument));
        pathButton->setChecked(true);
    } else if (!checked) {
        group->button(0)->setChecked(true);
    }
    // Typing a path chooses its button too, so the text is not ignored in favour of a listed
    // option.
    QObject::connect(path, &QLineEdit::textEdited, pathButton,
                     [pathButton] { pathButton->setChecked(true); });
    // One past the last option's id: with four options, 0 to 3, the path has 4.
    group->addButton(pathButton, static_cast<int>(options.size()));
    pathRow->addWidget(pathButton);
    pathRow->addWidget(path, 1);
    layout->addLayout(pathRow);
    QLabel* pathProblem = WrappedLabel(QString(), "instrumentPathProblem", &dialog);
    pathProblem->hide();
    layout->addWidget(pathProblem);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // A typed path is taken only when it names a character device that exists.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Listed options skip this check. On a problem the handler returns before accept(), so the
        // dialog stays open with the text selected for correction.
        if (pathButton->isChecked()) {
            const std::string problem =
                SerialDevicePathProblem(path->text().trimmed().toStdString());
            if (!problem.empty()) {
                pathProblem->setText(QString::fromStdString(problem));
                pathProblem->show();
                path->setFocus();
                path->selectAll();
                return;
            }
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // A path choice needs a path.
    auto updateOk = [buttons, pathButton, path] {
        // Trimmed as in the check and in the result, so a path of spaces counts as none.
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(!pathButton->isChecked() || !path->text().trimmed().isEmpty());
    };
    QObject::connect(group, &QButtonGroup::idToggled, &dialog, updateOk);
    QObject::connect(path, &QLineEdit::textChanged, &dialog, updateOk);
    // The signals report changes only, so the first state has to be set by hand.
    updateOk();

    // exec() returns only when the dialog is done, so the handler above can hold the local
    // variables by reference.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The id is -1 when no button is checked, hence the test before the cast. The path's id fails
    // the second test and falls through to the typed text.
    const int chosen = group->checkedId();
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < options.size()) {
        return options[static_cast<std::size_t>(chosen)].device;
    }
    return DeviceValue({Kind::Tty, path->text().trimmed().toStdString()});
}
