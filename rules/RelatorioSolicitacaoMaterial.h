#pragma once
// The material purchase request report without its window: the three statement templates
// (Q_Atendidas, Q_Nao_Atendidas, Q_Virtual), the filter as plain values and the checks made on it,
// and the parameters each template takes. The printed layout is
// rules/U_Relatorio_Solicitacao_Material_Compra.h.
//
// The filter window (reports/U_Rel_Solicitacao_Material_Compra) and the headless command
// `zavra report requests` both fill a FiltroRelatorio, check it here, prepare their query with
// preparaConsulta and produce the one layout: one text of each template, one layout. No widgets;
// the caller owns the query. User-interface thread (or any single thread for the headless command).

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace zavra::db {
class Database;
class Query;
} // namespace zavra::db

namespace zavra::compras::relatorio {

// Which requests are listed.
enum class Listagem {
    Atendidas,    // "Processo de Compra" + "Atendidos": attached to a purchase process
    NaoAtendidas, // "Processo de Compra" + "Não Atendidos": not attached
    Baixadas,     // "Situação" + "Baixadas": written off
    NaoBaixadas,  // "Situação" + "Não Baixadas": not written off
};

// The report's filter; a code 0 means every code.
struct FiltroRelatorio {
    std::optional<QDate> dataInicial, dataFinal; // none: the date box holds no date
    double funcionario = 0;  // requester
    double material = 0;
    double empresa = 0;      // company
    double almoxarifado = 0; // warehouse
    double familia = 0;
    double grupo = 0;        // the caller sends 0 while its group box is disabled
    Listagem listagem = Listagem::Atendidas;
};

// The statement templates, one entry per line.
const QStringList& Q_Atendidas();
const QStringList& Q_Nao_Atendidas();
const QStringList& Q_Virtual();
// The template of a listing.
const QStringList& modelo(Listagem listagem);

// The refusal of a period: "Data(s) Inválidas !" when a date is missing, "Data Inicial não pode
// ser maior que Data Final !" when the last is before the first; none when the period is good.
std::optional<QString> verificaPeriodo(const std::optional<QDate>& inicial, const std::optional<QDate>& final_);
// The family and group boxes take 0 (every one) or a code from 1 to 99.
std::optional<QString> verificaFamilia(double familia);
std::optional<QString> verificaGrupo(double grupo);
inline bool codigoFamiliaGrupoValido(double v) { return v >= 0 && v < 100; }

// Closes the query, puts the listing's template in it and sets its parameters from the filter.
// Throws std::invalid_argument when the period is refused by verificaPeriodo.
void preparaConsulta(db::Query& query, const FiltroRelatorio& filtro);

// The current company's logo for a page header, for callers without the module's LogotipoEmpresa
// (the headless command): none when the company has none or it cannot be read. Throws what the
// server throws; the page base swallows it.
std::optional<QImage> logotipoEmpresaAtual(db::Database& database);

// Writes the open query as CSV: a header of its field names, then one line per row; numbers with
// the process's decimal separator, dates as dd/mm/yyyy.
void writeCsv(db::Query& query, QTextStream& out);

} // namespace zavra::compras::relatorio
