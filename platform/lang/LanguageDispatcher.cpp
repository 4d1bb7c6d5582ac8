/*
 * Keeps the process-wide language number in one function-local static instance and clamps
 * out-of-range numbers to 1.
 */
#include "platform/lang/LanguageDispatcher.h"

namespace zavra::lang {

LanguageDispatcher& LanguageDispatcher::instance() {
    static LanguageDispatcher dispatcher;
    return dispatcher;
}

void LanguageDispatcher::setActiveLanguage(int number) { m_active = (number >= 1 && number <= 3) ? number : 1; }

// Numbers outside 1..3 give an empty string.
QString LanguageDispatcher::languageName(int number) {
    switch (number) {
    case 1: return QStringLiteral("Portuguese");
    case 2: return QStringLiteral("Spanish");
    case 3: return QStringLiteral("English");
    default: return QString();
    }
}

} // namespace zavra::lang
