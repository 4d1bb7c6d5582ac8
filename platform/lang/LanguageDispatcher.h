#pragma once
// The module's language number: 1 Portuguese, 2 Spanish, 3 English; 1 by default. The host hands it
// over at synchronisation; no window of the module takes its texts from it today, so it only keeps
// the number for those that will. One per process; user-interface thread only.
#include <QString>

namespace zavra::lang {

class LanguageDispatcher {
public:
    static LanguageDispatcher& instance();

    int activeLanguage() const { return m_active; }
    // Numbers outside 1..3 select 1, as a missing or unreadable setting does.
    void setActiveLanguage(int number);
    static int languageCount() { return 3; }
    static QString languageName(int number);

private:
    int m_active = 1;
};

} // namespace zavra::lang
