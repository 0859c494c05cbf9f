/*
 * Runs a modal dialog built on the stack and reads the values back from its widgets after OK. Size
 * and dpi are returned separately: choosing 300 dpi leaves the width and height as entered.
 */
#include "app/pictures/picture_options_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <algorithm>

namespace {

QSpinBox* SideBox(QWidget* parent, int value, const char* name) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The range must come before the value, because a new QSpinBox ends at 99 and would cut 800
    // down to that.
    box->setRange(1, kMaxPictureSide);
    box->setSuffix(QStringLiteral(" px"));
    // A default size of 0 becomes 1, and one of 10000 becomes kMaxPictureSide.
    box->setValue(std::clamp(value, 1, kMaxPictureSide));
    return box;
}

}  // namespace

std::optional<PictureOptions> AskPictureOptions(QWidget* parent, CSize defaultSize,
                                                bool withResolution) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("pictureOptions"));
    dialog.setWindowTitle(QStringLiteral("Export picture"));
    auto* layout = new QFormLayout(&dialog);
    QSpinBox* width = SideBox(&dialog, defaultSize.cx, "pictureWidth");
    QSpinBox* height = SideBox(&dialog, defaultSize.cy, "pictureHeight");
    auto* print = new QCheckBox(QStringLiteral("300 dpi (for print)"), &dialog);
    print->setObjectName(QStringLiteral("pictureHighResolution"));
    // Without a resolution the box is still shown, but greyed and unchecked.
    print->setEnabled(withResolution);
    layout->addRow(QStringLiteral("Width:"), width);
    layout->addRow(QStringLiteral("Height:"), height);
    layout->addRow(QString(), print);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The children belong to dialog, which is still alive here, so their values can be read after
    // exec has returned.
    return PictureOptions{{width->value(), height->value()},
                          withResolution && print->isChecked() ? kPrintDpi : kScreenDpi};
}
