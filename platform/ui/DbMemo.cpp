/*
 * Binds a plain-text editor to a text field and enforces an optional character limit in three
 * places. keyPressEvent refuses a printable key that would not fit, insertFromMimeData cuts pasted
 * text to the room left, and contentsChangedByUser truncates whatever still got over. Each user
 * change then goes through contentChanged, which starts editing. On leaving, the link's commit
 * writes toPlainText().
 */
#include "platform/ui/DbMemo.h"

#include "platform/db/Field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>
#include <climits>

namespace zavra::ui {

DbMemo::DbMemo(QWidget* parent) : FieldControl(parent, [this](db::Field& f) { f.setAsText(toPlainText()); }) {
    // Tab moves the focus instead of being inserted, so leaving by Tab reaches focusOutEvent.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { contentsChangedByUser(); });
    refresh();
}

// A negative limit becomes 0, which means no limit.
void DbMemo::setMaxLength(int characters) { m_maxLength = characters < 0 ? 0 : characters; }

void DbMemo::refresh() {
    if (m_link.isModified())
        return;
    const db::Field* f = m_link.field();
    QString text = f ? f->asText() : QString();
    // Windows line breaks from the field are turned into "\n" so that an equal text compares equal
    // to toPlainText().
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_loading = true;
    if (text != toPlainText())
        setPlainText(text);
    m_loading = false;
    setReadOnly(!m_link.canModify());
}

void DbMemo::contentsChangedByUser() {
    if (m_loading)
        return;
    if (m_maxLength > 0 && toPlainText().size() > m_maxLength) {
        // Keep the first maxLength characters; the cursor stays where the user was typing.
        QTextCursor cursor = textCursor();
        // With a limit of 10, 12 characters and the cursor at 12, the text is cut to 10 and the
        // cursor lands at 10.
        const int position = std::min(cursor.position(), m_maxLength);
        m_loading = true;
        QString text = toPlainText();
        text.truncate(m_maxLength);
        setPlainText(text);
        cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
        m_loading = false;
    }
    contentChanged([this] { return toPlainText(); },
                   [this](const QString& typed) {
                       setPlainText(typed);
                       moveCursor(QTextCursor::End);
                   });
}

int DbMemo::room() const {
    if (m_maxLength <= 0)
        return INT_MAX;
    const QTextCursor c = textCursor();
    const int selected = c.selectionEnd() - c.selectionStart();
    // Typing replaces the selection: with a limit of 10 and 8 characters of which 3 are selected,
    // the room is 10 - 5 = 5.
    return m_maxLength - (toPlainText().size() - selected);
}

void DbMemo::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Enter counts as inserting, since it adds a line break.
    const bool inserts = !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\r')) &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (inserts && !isReadOnly() && room() < text.size()) {
        event->accept(); // full: the character is refused
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::insertFromMimeData(const QMimeData* source) {
    const int left = room();
    if (left == INT_MAX || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    if (left > 0)
        insertPlainText(source->text().left(left));
}

void DbMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (isLeaving(*event))
        commitOnLeaving();
}

} // namespace zavra::ui
