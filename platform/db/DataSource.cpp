/*
 * Links a Query to its subscribers in both directions: the source adds itself to the query's
 * m_sources, and the query reaches deliver and dataSetGone as a friend. deliver passes each
 * DataChange on to every current listener unless the source is disabled. Either side removes the
 * other's pointer when it goes.
 */
#include "platform/db/DataSource.h"

#include "platform/db/Query.h"

#include <algorithm>

namespace zavra::db {

DataSource::DataSource(Query* dataSet) { setDataSet(dataSet); }

DataSource::~DataSource() {
    if (m_dataSet) {
        auto& sources = m_dataSet->m_sources;
        // Only the query's list is updated; no change is delivered, since the source itself is
        // being destroyed.
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    }
}

void DataSource::setDataSet(Query* dataSet) {
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        auto& sources = m_dataSet->m_sources;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
        // Cleared before Closed is delivered, so a listener already sees dataSet() as null.
        m_dataSet = nullptr;
        deliver({DataChange::Kind::Closed});
    }
    m_dataSet = dataSet;
    if (m_dataSet) {
        m_dataSet->m_sources.push_back(this);
        // A new dataset that is still closed sends nothing here.
        if (m_dataSet->isActive())
            deliver({DataChange::Kind::Opened});
    }
}

int DataSource::subscribe(Listener listener) {
    m_listeners.emplace_back(m_nextId, std::move(listener));
    // Ids start at 1 and only grow, so an id is never handed out twice; unsubscribe ignores an id
    // it does not find.
    return m_nextId++;
}

void DataSource::unsubscribe(int id) {
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [id](const auto& entry) { return entry.first == id; }),
                      m_listeners.end());
}

void DataSource::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled && m_dataSet) {
        // Disabling sends nothing. Enabling resends Opened or Closed to match the dataset's state
        // and, when it is open, Scrolled with recNo() minus one as the row.
        deliver({m_dataSet->isActive() ? DataChange::Kind::Opened : DataChange::Kind::Closed});
        if (m_dataSet->isActive())
            deliver({DataChange::Kind::Scrolled, m_dataSet->recNo() - 1});
    }
}

void DataSource::deliver(const DataChange& change) {
    if (!m_enabled)
        return;
    // A listener may unsubscribe itself or others while being told.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        // Skips a listener that an earlier listener removed during this same delivery.
        const bool still = std::any_of(m_listeners.begin(), m_listeners.end(),
                                       [id = id](const auto& entry) { return entry.first == id; });
        if (still && listener)
            listener(change);
    }
}

void DataSource::dataSetGone() {
    // Called by the query as it goes away, so the query's list is left alone here.
    m_dataSet = nullptr;
    deliver({DataChange::Kind::Closed});
}

} // namespace zavra::db
