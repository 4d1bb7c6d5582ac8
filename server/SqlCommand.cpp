#include "server/SqlCommand.h"

#include "platform/core/ConversionError.h"
#include "platform/core/Formats.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/SqliteConnection.h"
#include "server/Server.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace zavra::server {

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string oneLine(std::string s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            continue;
        out += c == '\n' ? std::string(" | ") : std::string(1, c);
    }
    return out;
}

std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string numberText(double v) {
    char buf[64];
    if (std::floor(v) == v && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    else
        std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string cellText(const db::Variant& v) {
    switch (v.type()) {
    case db::Variant::Type::Null:
        return {};
    case db::Variant::Type::Float:
    case db::Variant::Type::Integer:
        return numberText(v.toFloat());
    case db::Variant::Type::DateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString();
    case db::Variant::Type::Blob:
        return "<" + std::to_string(v.toBlob().size()) + " bytes>";
    default:
        return v.toText().toStdString();
    }
}

// Reads "NAME=VALUE" with its type prefix into params; false with a message when it is not valid.
bool setParam(db::Params& params, const std::string& spec, std::string& error) {
    const size_t eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "parâmetro sem nome ou sem '=': " + spec;
        return false;
    }
    std::string name = spec.substr(0, eq);
    if (name[0] == ':')
        name.erase(0, 1);
    std::string value = spec.substr(eq + 1);
    std::string type = "s";
    if (value.size() >= 2 && value[1] == ':' && std::string("fids").find(value[0]) != std::string::npos) {
        type = value.substr(0, 1);
        value.erase(0, 2);
    }
    db::Param& p = params.param(QString::fromStdString(name));
    const QString text = QString::fromStdString(value);
    try {
        if (type == "s") {
            p.setAsText(text);
        } else if (value.empty()) {
            p.setNull(type == "d" ? db::Param::DataType::DateTime : type == "i" ? db::Param::DataType::Integer : db::Param::DataType::Float);
        } else if (type == "f") {
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok); // always with a point, whatever the locale
            if (!ok)
                throw ConversionError("'" + value + "' não é um número");
            p.setAsFloat(d);
        } else if (type == "i") {
            bool ok = false;
            const qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw ConversionError("'" + value + "' não é um número inteiro");
            p.setAsInteger(n);
        } else {
            const auto when = textToDateTime(text);
            if (!when)
                p.setNull(db::Param::DataType::DateTime);
            else if (when->time() == QTime(0, 0))
                p.setAsDate(when->date());
            else
                p.setAsDateTime(*when);
        }
    } catch (const std::exception& e) {
        error = "parâmetro " + name + ": " + e.what();
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> SqlCommand::split(const std::string& input) {
    std::vector<std::string> lines;
    std::istringstream in(input);
    std::string line;
    bool slashes = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        slashes = slashes || trim(line) == "/";
        lines.push_back(line);
    }
    std::vector<std::string> out;
    if (!slashes) {
        for (const auto& l : lines)
            if (!trim(l).empty())
                out.push_back(l);
        return out;
    }
    std::string current;
    for (const auto& l : lines) {
        if (trim(l) == "/") {
            if (!trim(current).empty())
                out.push_back(current);
            current.clear();
        } else {
            current += (current.empty() ? "" : "\n") + l;
        }
    }
    if (!trim(current).empty())
        out.push_back(current);
    return out;
}

int SqlCommand::run(const SqlCommandOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    db::Params params;
    for (const auto& spec : options.params) {
        std::string error;
        if (!setParam(params, spec, error)) {
            err << "zavra-db: " << error << "\n";
            return 2;
        }
    }
    if (!std::filesystem::exists(options.file)) {
        err << "zavra-db: " << options.file << " não existe\n";
        return 2;
    }
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto statements = split(input);
    install();
    try {
        db::SqliteConnection::Options connection;
        connection.path = options.file;
        connection.userName = options.userName;
        db::SqliteConnection c(connection);
        if (options.setCompany) {
            db::Params company;
            company.param(QStringLiteral("empresa")).setAsFloat(options.company);
            c.execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;"), company);
        }
        bool first = true;
        for (const auto& statement : statements) {
            db::StatementResult r = c.execute(QString::fromStdString(statement), params);
            if (!r.returnsRows)
                continue;
            if (!first)
                out << "\n";
            first = false;
            for (size_t i = 0; i < r.columns.size(); ++i)
                out << (i ? "," : "") << csvField(r.columns[i].name.toStdString());
            out << "\n";
            for (int row = 0; row < r.rows.rowCount(); ++row) {
                for (int col = 0; col < r.rows.columnCount(); ++col)
                    out << (col ? "," : "") << csvField(cellText(r.rows.value(row, col)));
                out << "\n";
            }
        }
        out.flush();
        return 0;
    } catch (const std::exception& e) {
        out.flush();
        err << oneLine(e.what()) << "\n";
        return 1;
    }
}

} // namespace zavra::server
