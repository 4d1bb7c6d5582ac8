#pragma once
// A data-aware memo: several lines of a text field of the current record, at most maxLength()
// characters typed (0: no limit). Typing puts the record into edit state; leaving writes the text
// into the field. A memo the window makes read-only (setDataReadOnly) only shows the text.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldControl.h"

#include <QPlainTextEdit>

namespace zavra::ui {

class DbMemo : public FieldControl<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);

    void setMaxLength(int characters);
    int maxLength() const { return m_maxLength; }
    // Pasting and dropping: only what still fits is inserted.
    void insertFromMimeData(const QMimeData* source) override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh() override;
    void contentsChangedByUser();
    int room() const; // characters that may still be typed (INT_MAX without a limit)

    int m_maxLength = 0;
};

} // namespace zavra::ui
