#pragma once

#include "fmtestlistbase.h"

#include <velmlib/velmutils.h>

class TTestListSheet_B;

// The module sheet window: the students with their three scores, typed in (the final control
// also takes a named result), and the guards of ranking protocols shown as grey rows.
class TfmTestList_B : public TfmTestListBase
{
    Q_OBJECT

public:
    explicit TfmTestList_B(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmTestList_B() override;

    // Opens the sheet, goes to the student's row (when not 0) and shows the window modally.
    // True when the window saved or deleted the sheet: the card reads its results again.
    static bool Execute(IVelmApplication *application,
                        const QVariant &studentId,
                        const QVariant &testListId,
                        QWidget *parent = nullptr);

    TTestListSheet_B &Sheet() const;

    // The question at closing with changes (save, drop or stay); a message box unless a test
    // sets it.
    std::function<MsgButton(const QString &text)> Ask;

protected:
    QString headingText() const override;
    QString headingToolTip() const override;
    void fillGrid(bool editable) override;
    bool canFill() const override;
    void fillResults(bool selected) override;
    void deleteSheet() override;
    bool closeWithChanges() override;

private:
    void removeStudent();
};
