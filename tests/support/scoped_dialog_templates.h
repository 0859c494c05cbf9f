#pragma once
// Dialog templates installed for the lifetime of the object: the program's
// own by default, or a table of a test's own.

#include <vector>

#include "app/resources/dialog_templates.h"
#include "framework/dialog_template.h"

class ScopedDialogTemplates {
public:
    explicit ScopedDialogTemplates(
        const std::vector<DialogTemplate>& templates = WqdDialogTemplates()) {
        SetDialogTemplates(&templates);
    }
    ~ScopedDialogTemplates() { SetDialogTemplates(nullptr); }
    ScopedDialogTemplates(const ScopedDialogTemplates&) = delete;
    ScopedDialogTemplates& operator=(const ScopedDialogTemplates&) = delete;
};
