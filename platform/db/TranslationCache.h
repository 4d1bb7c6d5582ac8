#pragma once
// What both connections keep of a statement text: its translation, the kind of each step, the
// literals the translator moved out of it (a role's password: never shown), and the checks every
// execute makes before anything runs. The cache of a connection keeps one entry per text, drops the
// least recently used past a limit, and never keeps a statement that carries a secret, so a
// password does not stay in memory after its statement ran.
// One per connection; the connection's thread.
#include "platform/db/DatabaseError.h"
#include "platform/db/Params.h"
#include "platform/db/SqliteErrors.h"
#include "platform/db/sql/Translator.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zavra::db {

struct TranslationEntry {
    sql::Translation translation;
    std::vector<SqliteStatementKind> kinds; // per step
    std::vector<std::string> secrets;       // literals moved out of the text
    quint64 lastUse = 0;

    explicit TranslationEntry(sql::Translation t) : translation(std::move(t)) {
        for (const auto& st : translation.statements) {
            kinds.push_back(sqliteStatementKind(st.sql));
            for (const auto& p : st.params)
                if (p.literal)
                    secrets.push_back(*p.literal);
        }
    }
    bool isSecret() const {
        return !secrets.empty() || std::any_of(translation.statements.begin(), translation.statements.end(),
                                               [](const sql::TranslatedStatement& s) { return s.secret; });
    }
    // The step whose rows the statement returns (its last query); -1 when it returns none.
    int rowsStep() const {
        int step = -1;
        for (size_t i = 0; i < translation.statements.size(); ++i)
            if (translation.statements[i].returnsRows)
                step = static_cast<int>(i);
        return step;
    }
    // Throws ORA-00900 for a text without a statement, and ORA-01008 naming the first parameter the
    // statement uses that params leaves without a value: nothing may run then.
    void requireValues(const Params& params) const {
        if (translation.statements.empty())
            throw DatabaseError(900, "instrução SQL inválida");
        for (const auto& st : translation.statements)
            for (const auto& p : st.params) {
                if (p.literal)
                    continue;
                const Param* param = params.find(QString::fromStdString(p.name));
                if (!param || !param->isSet())
                    throw DatabaseError(1008, "nem todas as variáveis são limitadas (parâmetro :" + p.name + " sem valor)");
            }
    }
    QStringList parameterNames() const {
        QStringList names;
        for (const std::string& name : sql::parameterNames(translation))
            names.append(QString::fromStdString(name));
        return names;
    }
};

template <typename Entry>
class TranslationCache {
public:
    // Past this many distinct statement texts the least recently used quarter is dropped.
    static constexpr size_t kLimit = 256;

    // The entry of the text: the kept one, or a new one of translate(text), kept unless it carries
    // a secret. Entries dropped to make room are handed to `dropped` (the connection may release
    // what they hold on its server); an entry `inUse` says is running stays.
    std::shared_ptr<Entry> find(const std::string& text, const std::function<sql::Translation()>& translate,
                                const std::function<bool(const Entry&)>& inUse = nullptr,
                                const std::function<void(Entry&)>& dropped = nullptr) {
        auto it = m_entries.find(text);
        if (it != m_entries.end()) {
            it->second->lastUse = ++m_clock;
            return it->second;
        }
        auto entry = std::make_shared<Entry>(translate());
        ++m_translations;
        entry->lastUse = ++m_clock;
        if (!entry->isSecret()) {
            m_entries.emplace(text, entry);
            if (m_entries.size() > kLimit)
                evict(inUse, dropped);
        }
        return entry;
    }

    const std::unordered_map<std::string, std::shared_ptr<Entry>>& entries() const { return m_entries; }
    void clear() { m_entries.clear(); }
    // How many texts were translated so far, and how many are kept.
    int translations() const { return m_translations; }
    int size() const { return static_cast<int>(m_entries.size()); }

private:
    void evict(const std::function<bool(const Entry&)>& inUse, const std::function<void(Entry&)>& dropped) {
        std::vector<std::pair<quint64, const std::string*>> idle;
        for (const auto& [text, entry] : m_entries)
            if (!inUse || !inUse(*entry))
                idle.emplace_back(entry->lastUse, &text);
        std::sort(idle.begin(), idle.end());
        std::vector<std::string> drop;
        for (size_t i = 0; i < idle.size() && i < kLimit / 4; ++i)
            drop.push_back(*idle[i].second);
        for (const std::string& text : drop) {
            auto it = m_entries.find(text);
            if (dropped)
                dropped(*it->second);
            m_entries.erase(it);
        }
    }

    std::unordered_map<std::string, std::shared_ptr<Entry>> m_entries;
    quint64 m_clock = 0;
    int m_translations = 0;
};

} // namespace zavra::db
