#pragma once
// Command line of the host program. Parsing never exits: it returns what to do, and the caller
// prints usage or errors.
#include <QString>
#include <QStringList>

#include <optional>

namespace zavra::host {

struct HostOptions {
    QString dbPath;            // --db PATH; empty: the default file in the user's data folder
    bool demo = false;         // --demo: create the demo database when the file does not exist
    QString user;              // --user NAME; empty: the login name of the operating system user
    std::optional<double> company; // --company N; absent: the company the session table gives, else 1
    bool modal = true;         // --modal (default) / --non-modal
    QString screenshot;        // --screenshot FILE
    bool execute = false;      // --execute: press the execute button once the window is shown
    bool add = false;          // --add: then press "&Adiciona" on the first material that can be added
    QString tour;              // --tour DIR: open every window of the module and save a PNG of each
    QString printToPdf;        // --print-to-pdf PATH: printed output goes to a PDF file
    QString module;            // --module PATH: the plug-in to load (default: next to the program)
    bool help = false;
};

struct ParseResult {
    HostOptions options;
    QString error; // non-empty: the command line is wrong
};

ParseResult parseHostOptions(const QStringList& arguments); // arguments without the program name
QString hostUsage();

} // namespace zavra::host
