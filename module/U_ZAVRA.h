#pragma once
// Small routines every window of the module shares: company name and logo, the connected user,
// single-value lookups, configuration values, the current company, the server clock, text
// replacement inside statements, a two-way choice, and the host handshake's session parameters.
//
// Each routine that reads the database runs one statement in a query of its own on Data_Base and
// releases it before returning, also on failure; none keeps state between calls. Database errors
// reach the caller (and, from a window handler, the error dialog), except in LogotipoEmpresa.
// User-interface thread only.
#include "platform/db/Variant.h"

#include <QImage>
#include <QString>

#include <optional>

namespace zavra::db {
class Query;
}

namespace zavra::compras {

// True when the connected user may perform the action ("print", ...) on the window named.
bool VerificaPermissao(const QString& acao, const QString& nomeTela);
// "<Todas>" for 0 or less (without the database); otherwise the company's name with a to z in
// upper case, or an empty text when there is no such company.
QString NomeEmpresa(double codigoEmpresa);
// The current company's logo, or nothing (no row, no picture, or a picture that cannot be read).
std::optional<QImage> LogotipoEmpresa();
QString UsuarioConectado();
// The value of `coluna` in the first row of `tabela` whose `chave` equals the key (bound as text);
// `condicao`, when not empty, is added as "AND (condicao)". Null when no row matches. Table, column,
// key column and condition are fixed texts of the calling window, never typed by the user.
db::Variant BuscaCampo(const QString& tabela, const QString& coluna, const QString& chave,
                       const QString& condicao, const db::Variant& valor);
// A column of the one-row configuration table; null when the table has no row.
db::Variant ValorConfiguracao(const QString& coluna);
// The session's current company; 0 when none.
db::Variant EmpresaAtual();
// Replaces the marker by the replacement in every line of the query's statement (line by line).
void SubstituiNoSQL(db::Query& query, const QString& marcador, const QString& substituto);
QDateTime DataServidor();
// Replaces every occurrence (case-sensitive, left to right, never rescanning a replacement).
QString SubstituiTexto(const QString& texto, const QString& procurado, const QString& substituto);
db::Variant Iif(const db::Variant& condicao, const db::Variant& seVerdadeiro, const db::Variant& seFalso);

// The host's connection parameters left in the session table: "NAME=value" lines, each ended by a
// line break, in n_value order; the rows are deleted afterwards.
QString LeParametrosSessao();

// Upper case of the letters a to z only (accented letters stay as they are).
QString upperAscii(const QString& text);
QString lowerAscii(const QString& text);

} // namespace zavra::compras
