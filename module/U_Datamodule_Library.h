#pragma once
// The module's data module: the connection Data_Base every statement runs on, the language
// dispatcher, and the grid's localizer. Created once at library start, released by LibExit.
//
// Data_Base normally works on the host's session (DBSync attaches it). Only when a statement runs
// before that does it open a connection of its own from its parameter list; the connect step then
// enables the role, sets the session's language parameters and makes DEFAULT COMPANY current.
#include "platform/db/Database.h"

#include <QObject>
#include <QStringList>

namespace zavra::lang {
class LanguageDispatcher;
}
namespace zavra::ui {
class GridLocalizer;
}

namespace zavra::compras {

class TDataModule_Library : public QObject {
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    db::Database Database1{QStringLiteral("Data_Base")};
    lang::LanguageDispatcher& siLangDispatcher_Main;
    ui::GridLocalizer& cxLocalizer;

    // Makes the company the session's current company.
    void SetEmpresa(double codigo_empresa);

    // The parameter list in force until DBSync replaces it (server, user and passwords from the
    // module's settings).
    static QStringList defaultParams();
    // The localisation file's name, looked for beside the host program.
    static QString localisationFileName() { return QStringLiteral("traducaodevexpress.ini"); }
    // The language index of the localisation file the grid uses: the second, or the last when the
    // file holds fewer; -1 when it holds none.
    static int localisationLanguage(int languageCount);

private:
    void Database1AfterConnect(db::Database& database);
    void DataModuleCreate();
};

// The module-wide reference (null outside library start .. LibExit).
extern TDataModule_Library* DataModule_Library;

// The module's connection: DataModule_Library->Database1.
db::Database& Data_Base();

} // namespace zavra::compras
