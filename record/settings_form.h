#pragma once
// A view that shows the document's nine settings in a form. Load settings
// refreshes every such view of the document after the settings changed.

class ISettingsForm {
public:
    virtual ~ISettingsForm() = default;
    // Sets the form's nine values from the document's fields of the same names
    // and moves them into the controls (data exchange towards the controls,
    // without validation).
    virtual void LoadFormFromDocument() = 0;
};
