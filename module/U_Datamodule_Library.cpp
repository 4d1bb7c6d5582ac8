/*
 * Builds the module's data module and gives access to its connection. The constructor sets the
 * default parameter list and the after-connect hook before it loads the grid localisation, so any
 * connect made later uses both. Data_Base reaches Database1 through the module-wide pointer.
 * SetEmpresa and the after-connect step run the same company statement, the first with a given
 * code and the second with DEFAULT COMPANY from the parameter list.
 */
#include "module/U_Datamodule_Library.h"

#include "module/ModuleSettings.h"
#include "platform/core/Formats.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/lang/LanguageDispatcher.h"
#include "platform/ui/GridLocalizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zavra::compras {

TDataModule_Library* DataModule_Library = nullptr;

db::Database& Data_Base() {
    // Called before library start or after LibExit, when the pointer is null, it throws a database
    // error instead of dereferencing null.
    if (!DataModule_Library)
        throw db::DatabaseError(3114, "não conectado ao ORACLE");
    return DataModule_Library->Database1;
}

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner), siLangDispatcher_Main(lang::LanguageDispatcher::instance()),
      cxLocalizer(ui::GridLocalizer::instance()) {
    setObjectName(QStringLiteral("DataModule_Library"));
    // These are in force until DBSync replaces them with the host's parameters.
    Database1.setParams(defaultParams());
    // The hook runs on every connect of Database1.
    Database1.setAfterConnect([this](db::Database& d) { Database1AfterConnect(d); });
    DataModuleCreate();
}

// The connection is closed before its members go away.
TDataModule_Library::~TDataModule_Library() { Database1.close(); }

QStringList TDataModule_Library::defaultParams() {
    // Settings are read on each call; a setting that is not found gives its key an empty value,
    // such as "USER NAME=".
    const ModuleSettings s = ModuleSettings::load();
    return {QStringLiteral("SERVER NAME=") + s.serverName,
            QStringLiteral("NET PROTOCOL=TNS"),
            QStringLiteral("OPEN MODE=READ/WRITE"),
            QStringLiteral("SCHEMA CACHE SIZE=8"),
            QStringLiteral("LANGDRIVER=BLLT1PT0"),
            QStringLiteral("SQLQRYMODE=SERVER"),
            QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
            QStringLiteral("SCHEMA CACHE TIME=-1"),
            QStringLiteral("MAX ROWS=-1"),
            QStringLiteral("BATCH COUNT=200"),
            QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
            QStringLiteral("SCHEMA CACHE DIR="),
            QStringLiteral("ENABLE BCD=FALSE"),
            QStringLiteral("ENABLE INTEGERS=FALSE"),
            QStringLiteral("LIST SYNONYMS=NONE"),
            QStringLiteral("ROWSET SIZE=20"),
            QStringLiteral("BLOBS TO CACHE=6144"),
            QStringLiteral("BLOB SIZE=8192"),
            QStringLiteral("USER NAME=") + s.userName,
            QStringLiteral("PASSWORD=") + s.password,
            QStringLiteral("DEFAULT COMPANY=1")};
}

void TDataModule_Library::Database1AfterConnect(db::Database& database) {
    db::Query q(database, QStringLiteral("Query"));
    // The role's password is a setting; it travels only in this statement.
    q.setSql({QStringLiteral("SET ROLE ZAVRA_USER IDENTIFIED BY ") + ModuleSettings::load().rolePassword});
    q.execute();
    q.setSql({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
    q.execute();
    q.setSql({QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;")});
    // A DEFAULT COMPANY that is missing or is not a number makes company 1 current.
    const std::optional<double> company = tryTextToFloat(database.paramValue(QStringLiteral("DEFAULT COMPANY")));
    q.param(QStringLiteral("empresa")).setAsFloat(company.value_or(1));
    q.execute();
}

int TDataModule_Library::localisationLanguage(int languageCount) {
    if (languageCount <= 0)
        return -1;
    // One language gives index 0, two or more give index 1, and zero gives -1.
    return languageCount < 2 ? languageCount - 1 : 1;
}

void TDataModule_Library::DataModuleCreate() {
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(localisationFileName());
    // No file beside the program: nothing is loaded.
    if (!QFileInfo::exists(path))
        return; // the grid keeps its built-in texts
    // A file that cannot be loaded also leaves the grid's built-in texts.
    if (!cxLocalizer.loadFile(path))
        return;
    const int language = localisationLanguage(static_cast<int>(cxLocalizer.languages().size()));
    // -1 comes only from a file with no languages, so no language is selected.
    if (language >= 0)
        cxLocalizer.selectLanguage(language);
}

// Runs on Database1 directly rather than through Data_Base.
void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    db::Query q(Database1, QStringLiteral("Query"));
    q.setSql({QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;")});
    q.param(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    q.execute();
}

} // namespace zavra::compras
