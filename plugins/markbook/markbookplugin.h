#pragma once

#include <velmplugin/velmplugin.h>

#include <memory>

class TfmMarkBook;

// The plug-in object of the record card. Execute runs "View" (the card for the register's
// current student, made on the first command and brought to the front) and "Update" (the open
// card reads the student again); any other action answers false. Actions are compared without
// regard to case.
class TMarkBookPlugin : public TVelmPlugin
{
public:
    TMarkBookPlugin();
    ~TMarkBookPlugin() override;

    // The card window; nullptr before the first "View".
    TfmMarkBook *Window() const { return m_window.get(); }

protected:
    QVariant DoExecute(ILxParams *params) override;
    // Closes a visible card (which asks about unsaved changes); true when it is closed.
    bool DoBeforeApplClose() override;

private:
    std::unique_ptr<TfmMarkBook> m_window;
};
