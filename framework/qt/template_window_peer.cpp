/*
 * Turns a dialog template into live Qt widgets and lets the dialog's code reach them by control
 * id. BuildControls sets the font and derives the dialog units from it, then AddControls creates,
 * places and registers the widgets, calling itself for the contents of scroll frames. The item
 * methods look a widget up in the map filled there and choose the call that fits its Qt class, so
 * they are of use only after BuildControls. Clicks travel the other way, through the command sink
 * held by buttons and check boxes.
 */
#include "framework/qt/template_window_peer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <cstdio>
#include <utility>

#include "framework/dialog_template.h"

namespace {

// A static inside the function exists from its first use, whatever the order of start-up. It stays
// empty until SetTemplateIconProvider fills it, and CreateControl then leaves the icon's label
// blank.
std::function<QIcon(const std::string&)>& IconProvider() {
    static std::function<QIcon(const std::string&)> provider;
    return provider;
}

// The new widget belongs to parent. A kind that no case handles gives null, and AddControls skips
// that entry.
QWidget* CreateControl(const ControlTemplate& control, QWidget& parent,
                       const TemplateWindowPeer::CommandSink& sink) {
    const QString text = QString::fromStdString(control.text);
    const int id = control.id;
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* button = new QPushButton(text, &parent);
            button->setDefault(control.kind == ControlKind::DefPushButton);
            // The lambda keeps its own copies of sink and id because it runs after this call's
            // references are gone.
            QObject::connect(button, &QPushButton::clicked, [sink, id] { sink(id); });
            return button;
        }
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, &parent);
            // setChecked doesn't emit clicked, so a SetCheck from the dialog's code sends no
            // command back to it.
            QObject::connect(box, &QCheckBox::clicked, [sink, id] { sink(id); });
            return box;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, &parent);
        case ControlKind::Label: {
            auto* label = new QLabel(text, &parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::Edit:
            return new QLineEdit(&parent);
        case ControlKind::DropDownList: {
            auto* list = new QComboBox(&parent);
            for (const std::string& item : control.items) {
                list->addItem(QString::fromStdString(item));
            }
            // QComboBox selects the first item added to an empty list; this undoes it, so nothing
            // is chosen until SetCurSel or the user does so.
            list->setCurrentIndex(-1);
            return list;
        }
        case ControlKind::Icon: {
            auto* icon = new QLabel(&parent);
            if (IconProvider()) {
                icon->setPixmap(IconProvider()(control.text).pixmap(32, 32));
            }
            return icon;
        }
        case ControlKind::ScrollFrame: {
            auto* frame = new QScrollArea(&parent);
            frame->setFocusPolicy(Qt::NoFocus);  // its controls take the focus
            // The scroll area takes ownership of this empty widget. AddControls later fills it
            // with the control's children and gives it its size.
            frame->setWidget(new QWidget(frame));
            return frame;
        }
    }
    return nullptr;
}

// Places a control; labels keep their whole text visible, lists take the
// height of their closed box (the template's height includes the drop-down).
void PlaceControl(QWidget& widget, const ControlTemplate& control, const DialogBaseUnits& units) {
    QRect rect = DialogUnitsToPixels(units, control.x, control.y, control.cx, control.cy);
    switch (control.kind) {
        case ControlKind::Label:
            // The size hint depends on the font inherited from the parent. A label 50 pixels wide
            // in the template gets 62 if its text needs 62, and keeps 50 if it needs 40.
            rect.setWidth(std::max(rect.width(), widget.sizeHint().width()));
            break;
        case ControlKind::DropDownList:
            rect.setHeight(widget.sizeHint().height());
            break;
        case ControlKind::Icon:
            rect.setSize(QSize(32, 32));
            break;
        default:
            break;
    }
    widget.setGeometry(rect);
}

// What names a control that shows no text of its own (an edit, a list): the
// nearest label or group box before it in the template, as a screen reader
// should read it.
QString NameFromLabel(const std::vector<ControlTemplate>& controls, std::size_t index) {
    // Counts down without wrapping the unsigned index: from index 2 it looks at 1 and 0, from
    // index 0 at nothing, which leaves the name empty.
    for (std::size_t i = index; i-- > 0;) {
        const ControlTemplate& before = controls[i];
        if (before.kind == ControlKind::Label || before.kind == ControlKind::GroupBox) {
            return QString::fromStdString(before.text);
        }
    }
    return {};
}

// The group box whose frame holds control, or null.
const ControlTemplate* GroupOf(const std::vector<ControlTemplate>& controls,
                               const ControlTemplate& control) {
    // Compares in dialog units, touching edges included: a box at 7,7 of size 100 by 50 holds a
    // control at 20,20 of size 40 by 12, since 60 <= 107 and 32 <= 57. The first box that fits
    // wins.
    for (const ControlTemplate& box : controls) {
        if (box.kind == ControlKind::GroupBox && &box != &control && box.x <= control.x &&
            box.y <= control.y && control.x + control.cx <= box.x + box.cx &&
            control.y + control.cy <= box.y + box.cy) {
            return &box;
        }
    }
    return nullptr;
}

}  // namespace

QString ControlObjectName(int id) {
    return QStringLiteral("control%1").arg(id);
}

// Icons are fetched while controls are created, so a new provider affects only dialogs built after
// this call.
void SetTemplateIconProvider(std::function<QIcon(const std::string&)> provider) {
    IconProvider() = std::move(provider);
}

void TemplateWindowPeer::BuildControls(QWidget& parent, const DialogTemplate& dialogTemplate,
                                       CommandSink sink) {
    // The font comes first: the units are measured from it, and the controls inherit it from
    // parent and compute their size hints with it.
    QFont font = DialogFont(dialogTemplate);
    parent.setFont(font);
    m_controlParent = &parent;
    m_units = BaseUnitsOf(font);
    m_templateSize = DialogUnitsToPixels(m_units, dialogTemplate.cx, dialogTemplate.cy);
    AddControls(parent, dialogTemplate.controls, sink);
}

// Runs once for the dialog and once more for each scroll frame, whose children are placed relative
// to the frame's content widget. All levels share one control map and one tab order.
void TemplateWindowPeer::AddControls(QWidget& parent, const std::vector<ControlTemplate>& controls,
                                     const CommandSink& sink) {
    std::vector<QWidget*> groupBoxes;
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const ControlTemplate& control = controls[index];
        QWidget* widget = CreateControl(control, parent, sink);
        if (!widget) {
            continue;
        }
        PlaceControl(*widget, control, m_units);
        if (control.kind == ControlKind::Edit || control.kind == ControlKind::DropDownList) {
            widget->setAccessibleName(NameFromLabel(controls, index));
        }
        // Which group a control belongs to ("Actinic flash", "Probing
        // flashes"): the two amplitudes have the same label.
        if (const ControlTemplate* group = GroupOf(controls, control);
            group && control.kind != ControlKind::GroupBox) {
            widget->setAccessibleDescription(QString::fromStdString(group->text));
        }
        // Controls with IDC_STATIC share that id, so they get no object name and can't be looked
        // up. For any other id used twice, the later control replaces the earlier one in the map.
        if (control.id != IDC_STATIC) {
            widget->setObjectName(ControlObjectName(control.id));
            m_controls[control.id] = widget;
        }
        if (control.kind == ControlKind::GroupBox) {
            groupBoxes.push_back(widget);
        }
        // Chains the focusable widgets in template order. A scroll frame takes no focus itself, so
        // its children join the chain at the frame's place.
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (!m_tabOrder.empty()) {
                QWidget::setTabOrder(m_tabOrder.back(), widget);
            }
            m_tabOrder.push_back(widget);
        }
        if (auto* frame = qobject_cast<QScrollArea*>(widget)) {
            QWidget& content = *frame->widget();
            AddControls(content, control.children, sink);
            // As large as its controls with the same margin all round.
            const QRect used = content.childrenRect();
            // right() is the last pixel inside, hence the + 1. Controls spanning x 10 to 109 give
            // a width of 109 + 1 + 10 = 120, which leaves 10 on both sides.
            content.resize(used.right() + 1 + used.left(), used.bottom() + 1 + used.top());
            // Only frames directly in the dialog are kept, because FitScrollFramesWithin moves
            // their siblings in the dialog's own coordinates.
            if (&parent == m_controlParent) {
                m_scrollFrames.push_back(frame);
            }
        }
    }
    // Group boxes frame the controls inside them and must not cover them.
    for (QWidget* box : groupBoxes) {
        box->lower();
    }
}

// Shrinks the frames one after another until the dialog is no taller than height, and returns the
// size reached. With 600 against a limit of 500, a frame that can give 60 leaves 40 for the next
// one. If the frames can't give enough, the result stays taller than height.
QSize TemplateWindowPeer::FitScrollFramesWithin(int height) {
    QSize size = m_templateSize;
    for (QScrollArea* frame : m_scrollFrames) {
        const int excess = size.height() - height;
        if (excess <= 0) {
            break;
        }
        // A frame keeps room for a few of its lines.
        const int shrink = std::min(excess, frame->height() - 4 * m_units.cy);
        if (shrink <= 0) {
            continue;
        }
        // Taken before the resize, since the old bottom edge decides which siblings lie below and
        // move up. Widgets beside the frame stay where they are.
        const int below = frame->geometry().bottom();
        frame->resize(frame->width(), frame->height() - shrink);
        for (QWidget* widget :
             m_controlParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (widget->y() > below) {
                widget->move(widget->x(), widget->y() - shrink);
            }
        }
        size.rheight() -= shrink;
    }
    return size;
}

// Goes by tab order and skips disabled controls; if none is enabled, the focus stays where it was.
void TemplateWindowPeer::FocusFirstControl() {
    for (QWidget* widget : m_tabOrder) {
        if (widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                edit->selectAll();
            }
            return;
        }
    }
}

// Callers must allow for null. The qobject_casts in the item methods pass it through, so an
// unknown id reads as empty, unchecked or unselected, and writing to it does nothing.
QWidget* TemplateWindowPeer::Control(int id) const {
    auto it = m_controls.find(id);
    if (it == m_controls.end()) {
        // A program error: the handler names a control its template lacks.
        std::fprintf(stderr, "WQD: no control with id %d\n", id);
        return nullptr;
    }
    return it->second;
}

std::string TemplateWindowPeer::GetItemText(int id) {
    QWidget* widget = Control(id);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // An edit's text is what the user typed; for a list, the branch further down gives the
        // selected item's text, empty when nothing is selected.
        text = edit->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        text = list->currentText();
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        text = box->title();
    }
    return text.toStdString();
}

// Lists have no branch here: their selection is changed by index through SetCurSel.
void TemplateWindowPeer::SetItemText(int id, const std::string& value) {
    QWidget* widget = Control(id);
    QString text = QString::fromStdString(value);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(text);
    }
}

int TemplateWindowPeer::GetCheck(int id) {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button && button->isChecked() ? 1 : 0;
}

void TemplateWindowPeer::SetCheck(int id, int check) {
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
        button->setChecked(check != 0);
    }
}

int TemplateWindowPeer::GetCurSel(int id) {
    auto* list = qobject_cast<QComboBox*>(Control(id));
    return list ? list->currentIndex() : -1;
}

void TemplateWindowPeer::SetCurSel(int id, int index) {
    if (auto* list = qobject_cast<QComboBox*>(Control(id))) {
        // An index outside the list clears the selection: 3 in a list of three items becomes -1,
        // the value GetCurSel then returns.
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    }
}

void TemplateWindowPeer::EnableItem(int id, bool enable) {
    if (QWidget* widget = Control(id)) {
        widget->setEnabled(enable);
    }
}

bool TemplateWindowPeer::IsItemEnabled(int id) {
    QWidget* widget = Control(id);
    // Asks about the control's own state relative to its parent, so a control enabled by
    // EnableItem still counts as enabled while the whole dialog is disabled.
    return widget && widget->isEnabledTo(widget->parentWidget());
}

void TemplateWindowPeer::FocusItemSelectAll(int id) {
    QWidget* widget = Control(id);
    if (!widget) {
        return;
    }
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->selectAll();
    }
}

CRect TemplateWindowPeer::GetControlsRect() {
    if (!m_controlParent) {
        return {};
    }
    const QRect bounds = m_controlParent->childrenRect();
    // The right and bottom edges lie one past the last pixel, unlike QRect's right() and bottom():
    // x 7 and width 50 give 57, not 56.
    return {bounds.x(), bounds.y(), bounds.x() + bounds.width(), bounds.y() + bounds.height()};
}
