/*
 * Finds templates by linear search in a table that is only pointed to, so the table must outlive
 * its use here.
 */
#include "framework/dialog_template.h"

namespace {
const std::vector<DialogTemplate>* g_templates = nullptr;
}

const DialogTemplate* FindDialogTemplate(int id) {
    if (!g_templates) {
        return nullptr;
    }
    for (const auto& t : *g_templates) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

void SetDialogTemplates(const std::vector<DialogTemplate>* templates) {
    g_templates = templates;
}
