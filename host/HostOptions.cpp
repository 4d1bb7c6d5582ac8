/*
 * Turns the host program's argument list into a HostOptions value plus an error text, and supplies
 * the usage text the caller prints. parseHostOptions makes one pass over the arguments from left
 * to right. Options that carry a value read it through takeOptionValue, which moves the loop index
 * onto that value. The first bad argument ends the pass with r.error set, and r.options keeps
 * whatever was parsed up to then. A repeated option overwrites the earlier one, so "--modal
 * --non-modal" ends non-modal.
 */
#include "host/HostOptions.h"

#include "host/OptionValue.h"

#include "platform/core/Formats.h"

namespace zavra::host {

QString hostUsage() {
    return QStringLiteral(
        "Usage: zavra [options]\n"
        "       zavra analyse --db FILE [analysis options]   (see zavra analyse --help)\n"
        "       zavra request add|list --db FILE [options]   (see zavra request --help)\n"
        "Opens the purchase request window \"Solicitação de Compra por Consumo e Período\".\n"
        "\n"
        "Options:\n"
        "  --db PATH            database file (default: zavra.db in the user's data folder)\n"
        "  --demo               create a demo database at that path when it does not exist\n"
        "  --user NAME          connected user (default: the operating system user)\n"
        "  --company N          current company of the session (default 1)\n"
        "  --modal              show the window modally (default)\n"
        "  --non-modal          show the window non-modally and run until it is closed\n"
        "  --screenshot FILE    save a PNG of the window once shown, close it and exit\n"
        "  --execute            press the execute button once the window is shown\n"
        "  --add                with --execute: then press \"&Adiciona\" on the first material listed\n"
        "                       that can be requested (the detail window closes unanswered)\n"
        "  --tour DIR           open every window of the module as a user reaches it, save a PNG\n"
        "                       of each in DIR (named after its window class) and exit\n"
        "  --print-to-pdf PATH  send printed output to a PDF file instead of the printer\n"
        "  --module PATH        the module library to load (default: next to this program)\n"
        "  --help               show this text\n");
}

// --help only sets a flag and parsing goes on, so "--help --bogus" still returns an error; the
// caller decides which of the two wins.
ParseResult parseHostOptions(const QStringList& args) {
    ParseResult r;
    HostOptions& o = r.options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // The lambda captures i by reference, and takeOptionValue increments it, so the loop's own
        // ++i then steps past the value. Example: {"--db", "x.db"}: i is 0, value() moves i to 1
        // and stores "x.db", then ++i makes 2 and the loop ends.
        auto value = [&](QString& out) { return takeOptionValue(args, i, out, r.error); };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--db")) {
            if (!value(o.dbPath))
                return r;
        } else if (a == QLatin1String("--demo")) {
            o.demo = true;
        } else if (a == QLatin1String("--user")) {
            if (!value(o.user))
                return r;
        } else if (a == QLatin1String("--company")) {
            QString text;
            if (!value(text))
                return r;
            // wholeCode accepts only plain digits, up to nine of them after trimming. "007"
            // becomes 7, while "1.5", "-1", "1e3" and "1234567890" give nothing and lead to the
            // error below.
            const std::optional<double> c = wholeCode(text);
            if (!c) {
                r.error = QStringLiteral("--company needs a company code (a whole number from 0 to %1), not '%2'")
                              .arg(kMaxCode)
                              .arg(text);
                return r;
            }
            o.company = *c;
        } else if (a == QLatin1String("--modal")) {
            o.modal = true;
        } else if (a == QLatin1String("--non-modal")) {
            o.modal = false;
        } else if (a == QLatin1String("--screenshot")) {
            if (!value(o.screenshot))
                return r;
        } else if (a == QLatin1String("--tour")) {
            if (!value(o.tour))
                return r;
        } else if (a == QLatin1String("--execute")) {
            o.execute = true;
        } else if (a == QLatin1String("--add")) {
            o.add = true;
        } else if (a == QLatin1String("--print-to-pdf")) {
            if (!value(o.printToPdf))
                return r;
        } else if (a == QLatin1String("--module")) {
            if (!value(o.module))
                return r;
        } else {
            // Anything not matched above is refused, including a bare word with no leading dashes.
            r.error = QStringLiteral("unknown option '%1'").arg(a);
            return r;
        }
    }
    // This is checked after the loop, so the order of the two options does not matter: "--add
    // --execute" is accepted. On this error r.options is still fully filled.
    if (o.add && !o.execute)
        r.error = QStringLiteral("--add needs --execute (a material is added from the analysis)");
    return r;
}

} // namespace zavra::host
