#include "platform/ui/DataSourceSubscription.h"

#include <utility>

namespace zavra::ui {

DataSourceSubscription::DataSourceSubscription(db::DataSource& source, db::DataSource::Listener listener)
    : m_source(&source) {
    // The token lives only inside the listener (and the copies the data source makes while
    // delivering): when the data source is destroyed, so is the token.
    auto token = std::make_shared<int>(0);
    m_alive = token;
    m_id = source.subscribe([token, listener = std::move(listener)](const db::DataChange& change) {
        if (listener)
            listener(change);
    });
}

DataSourceSubscription::DataSourceSubscription(DataSourceSubscription&& other) noexcept
    : m_source(std::exchange(other.m_source, nullptr)), m_id(std::exchange(other.m_id, 0)),
      m_alive(std::move(other.m_alive)) {
    other.m_alive.reset();
}

DataSourceSubscription& DataSourceSubscription::operator=(DataSourceSubscription&& other) noexcept {
    if (this != &other) {
        reset();
        m_source = std::exchange(other.m_source, nullptr);
        m_id = std::exchange(other.m_id, 0);
        m_alive = std::move(other.m_alive);
        other.m_alive.reset();
    }
    return *this;
}

void DataSourceSubscription::reset() {
    if (db::DataSource* s = source())
        s->unsubscribe(m_id);
    m_source = nullptr;
    m_id = 0;
    m_alive.reset();
}

} // namespace zavra::ui
