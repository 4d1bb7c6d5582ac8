#pragma once
// The part every data-aware control bound to one field has in common, over its Qt widget class:
// the FieldDataLink and the accessors of its binding (data source, field name, the field on the
// current record), the window's read-only switch, and, for the controls the user types into, the
// steps of typing (the first change puts the record into edit state) and of leaving (what was
// typed is written into the field; a refusal keeps the focus there).
//
// A control derives from FieldControl<its widget class> and implements refresh(): show the field's
// value again (and whether it may be changed). The link calls refresh() only once the control is
// built. Owned by its window (Qt parent), as the control is. User-interface thread only.
#include "platform/ui/FieldDataLink.h"

#include <QFocusEvent>
#include <QLineEdit>

#include <concepts>
#include <functional>
#include <utility>

namespace zavra::ui {

template <class Widget>
class FieldControl : public Widget {
public:
    void setDataSource(db::DataSource* source) { m_link.setDataSource(source); }
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }
    FieldDataLink& link() { return m_link; }

    // A control the window keeps read-only whatever the dataset allows.
    void setDataReadOnly(bool readOnly) {
        m_link.setReadOnly(readOnly);
        refresh();
    }
    // The control holds a change the field does not have yet.
    bool isModified() const { return m_link.isModified(); }

protected:
    // commit: writes the control's content into the field (none for controls that write at once).
    explicit FieldControl(QWidget* parent, std::function<void(db::Field&)> commit = {})
        : Widget(parent), m_link(this, [this] { refresh(); }, std::move(commit)) {}

    virtual void refresh() = 0;

    // The user changed the content (read by `content`). The first change puts the record into edit
    // state; entering it may reload the control (a new record on an empty dataset), and then
    // `putBack` shows what was typed again. Nothing happens while the control is being loaded; a
    // record that cannot be edited shows the field again.
    void contentChanged(const std::function<QString()>& content, const std::function<void(const QString&)>& putBack) {
        if (m_loading)
            return;
        if (!m_link.isModified()) {
            const QString typed = content();
            if (!m_link.edit()) {
                refresh();
                return;
            }
            if (content() != typed) {
                m_loading = true;
                putBack(typed);
                m_loading = false;
            }
        }
        m_link.setModified(true);
    }

    // Line boxes: typing goes through contentChanged, the cursor staying where the user typed.
    void followTyping()
        requires std::derived_from<Widget, QLineEdit>
    {
        QObject::connect(this, &QLineEdit::textEdited, this, [this] {
            const int cursor = this->cursorPosition();
            contentChanged([this] { return this->text(); },
                           [this, cursor](const QString& typed) {
                               this->setText(typed);
                               this->setCursorPosition(cursor);
                           });
        });
    }

    // The focus left for another control of the window (another window or a menu taking it is
    // not leaving the control).
    static bool isLeaving(const QFocusEvent& event) {
        return event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason;
    }
    // Writes what the user changed. When the field refuses it (the failure went to the exception
    // hook) the focus comes back, so the user corrects it where it is: false then.
    bool commitOnLeaving() {
        if (!m_link.isModified() || m_link.commitGuarded())
            return true;
        this->setFocus(Qt::OtherFocusReason);
        return false;
    }

    FieldDataLink m_link;
    bool m_loading = false; // the control is being filled from the field, not changed by the user
};

} // namespace zavra::ui
