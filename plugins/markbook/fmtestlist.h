#pragma once

#include "fmtestlistbase.h"

class TTestListSheet;

// The exam sheet window: the students with their marks, picked from the marks the line's
// scale and the sheet's form of control offer.
class TfmTestList : public TfmTestListBase
{
    Q_OBJECT

public:
    explicit TfmTestList(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmTestList() override;

    // Opens the sheet, goes to the student's row (when not 0) and shows the window modally.
    // True in every case: the card reads its lines again.
    static bool Execute(IVelmApplication *application,
                        const QVariant &studentId,
                        const QVariant &testListId,
                        QWidget *parent = nullptr);

    TTestListSheet &Sheet() const;

protected:
    QString headingText() const override;
    void fillGrid(bool editable) override;
    bool canFill() const override;
    void fillResults(bool selected) override;
    void deleteSheet() override;
    bool closeWithChanges() override;

private:
    void removeStudent();
};
