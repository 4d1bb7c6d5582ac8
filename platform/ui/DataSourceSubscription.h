#pragma once
// A listener on a db::DataSource that lets go cleanly whichever side goes first. Windows declare
// their data sources as members, so a data source usually dies before the widgets that listen to
// it (widgets go with the window's QObject children, after the members); a grid or box may also be
// deleted while its data source lives on. The subscription knows which happened: the listener it
// registers carries a token that dies with the data source's listener list.
//
// Owned by the grid model or control that listens; move-only. User-interface thread only.
#include "platform/db/DataSource.h"

#include <memory>

namespace zavra::ui {

class DataSourceSubscription {
public:
    DataSourceSubscription() = default;
    DataSourceSubscription(db::DataSource& source, db::DataSource::Listener listener);
    ~DataSourceSubscription() { reset(); }
    DataSourceSubscription(DataSourceSubscription&& other) noexcept;
    DataSourceSubscription& operator=(DataSourceSubscription&& other) noexcept;
    DataSourceSubscription(const DataSourceSubscription&) = delete;
    DataSourceSubscription& operator=(const DataSourceSubscription&) = delete;

    // The data source listened to; null when none or when it has been destroyed.
    db::DataSource* source() const { return m_alive.expired() ? nullptr : m_source; }
    // The dataset of that data source, or null.
    db::Query* dataSet() const {
        db::DataSource* s = source();
        return s ? s->dataSet() : nullptr;
    }
    // Stops listening (nothing when the data source is gone).
    void reset();

private:
    db::DataSource* m_source = nullptr;
    int m_id = 0;
    std::weak_ptr<void> m_alive;
};

} // namespace zavra::ui
