/*
 * Builds the data side of the purchase request report: three statement templates kept as line
 * lists, the choice of template for each listing, the checks on the period and on the family and
 * group codes, the binding of a filter onto a query, the logo read and a CSV writer.
 * preparaConsulta checks the period, closes the query, installs the template that modelo picks and
 * binds the parameters that template names. Once the caller has opened the query, writeCsv can
 * write it out. Each template is built on its first use and the same list is returned on every
 * later call.
 */
#include "rules/RelatorioSolicitacaoMaterial.h"

#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QTextStream>

#include <cmath>
#include <stdexcept>

namespace zavra::compras::relatorio {

// ---- templates (the trailing blanks of some lines are part of the text) --------------------------

const QStringList& Q_Atendidas() {
    // Lists requests attached to a purchase process, where both the process year and the process
    // number are set. A filter of 0 for employee, material or company keeps only rows whose code
    // is not 0: with :funcionario = 0 the second branch holds for code 7 and fails for code 0.
    // Warehouse, family and group use DECODE, which with 0 compares the column to itself.
    // VALOR_UNITARIO is the average cost at SYSDATE multiplied by the quantity.
    static const QStringList lines = QStringLiteral(R"sql(SELECT DISTINCT SOLICITACAO_COMPRA.DATA,
       SOLICITACAO_COMPRA.NUMERO_SOLICITACAO,
       SOLICITACAO_COMPRA.CODIGO_MATERIAL,
       SOLICITACAO_COMPRA.QUANTIDADE,
       SOLICITACAO_COMPRA.PREVISAO_ENTREGA PRAZO_ENTREGA,
       FUNCIONARIO.NOME SOLICITANTE,
       MATERIAL.NOME MATERIAL,
       SOLICITACAO_COMPRA.CODIGO_EMPRESA,
       (ZAVRA_MAT.CUSTO_MEDIO(SOLICITACAO_COMPRA.CODIGO_MATERIAL, SYSDATE, SOLICITACAO_COMPRA.CODIGO_EMPRESA) * SOLICITACAO_COMPRA.QUANTIDADE) VALOR_UNITARIO
FROM ZAVRA_MAT.SOLICITACAO_COMPRA, ZAVRA_RH.FUNCIONARIO,
     ZAVRA_MAT.MATERIAL, ZAVRA_MAT.ESTOQUE
WHERE (SOLICITACAO_COMPRA.CODIGO_FUNCIONARIO = FUNCIONARIO.CODIGO_FUNCIONARIO
AND    SOLICITACAO_COMPRA.CODIGO_MATERIAL = MATERIAL.CODIGO_MATERIAL
AND    SOLICITACAO_COMPRA.CODIGO_MATERIAL = ESTOQUE.CODIGO_MATERIAL(+)
AND    SOLICITACAO_COMPRA.ANO_PROCESSO is not null
AND    SOLICITACAO_COMPRA.NUMERO_PROCESSO is not null
AND ( ((:funcionario <> 0) AND (SOLICITACAO_COMPRA.CODIGO_FUNCIONARIO=:funcionario))
OR    ((:funcionario = 0) AND (SOLICITACAO_COMPRA.CODIGO_FUNCIONARIO <> 0)) )
AND ( ((:material <> 0) AND (SOLICITACAO_COMPRA.CODIGO_MATERIAL=:material))
OR    ((:material = 0) AND (SOLICITACAO_COMPRA.CODIGO_MATERIAL <> 0)) )
AND ( ((:codigo_empresa <> 0) AND (SOLICITACAO_COMPRA.CODIGO_EMPRESA=:codigo_empresa))
OR    ((:codigo_empresa = 0) AND (SOLICITACAO_COMPRA.CODIGO_EMPRESA <> 0)) )
AND    SOLICITACAO_COMPRA.DATA BETWEEN :data_inicial AND :data_final )
AND NVL(ESTOQUE.CODIGO_ALMOXARIFADO,MATERIAL.CODIGO_ALMOXARIFADO) = DECODE(:ALMOXARIFADO,0,NVL(ESTOQUE.CODIGO_ALMOXARIFADO,MATERIAL.CODIGO_ALMOXARIFADO),:ALMOXARIFADO)
AND MATERIAL.CODIGO_FAMILIA = DECODE(:CODIGO_FAMILIA, 0, MATERIAL.CODIGO_FAMILIA, :CODIGO_FAMILIA)
AND MATERIAL.CODIGO_GRUPO = DECODE(:CODIGO_GRUPO, 0, MATERIAL.CODIGO_GRUPO, :CODIGO_GRUPO)
AND zavra.permissao_empresa(SOLICITACAO_COMPRA.CODIGO_EMPRESA) = 1
ORDER BY
  FUNCIONARIO.NOME,
  MATERIAL.NOME,  
  SOLICITACAO_COMPRA.DATA)sql").split(QLatin1Char('\n'));
    return lines;
}

const QStringList& Q_Nao_Atendidas() {
    // Has the same columns, joins, filters and order as Q_Atendidas, except that it keeps requests
    // with neither a process year nor a process number, and its warehouse condition sits before
    // the date range inside the parenthesised group.
    static const QStringList lines = QStringLiteral(R"sql(SELECT DISTINCT SOLICITACAO_COMPRA.DATA,
       SOLICITACAO_COMPRA.NUMERO_SOLICITACAO,
       SOLICITACAO_COMPRA.CODIGO_MATERIAL,
       SOLICITACAO_COMPRA.QUANTIDADE,
       SOLICITACAO_COMPRA.PREVISAO_ENTREGA PRAZO_ENTREGA,
       FUNCIONARIO.NOME SOLICITANTE,
       MATERIAL.NOME MATERIAL,
       SOLICITACAO_COMPRA.CODIGO_EMPRESA,
       (ZAVRA_MAT.CUSTO_MEDIO(SOLICITACAO_COMPRA.CODIGO_MATERIAL, SYSDATE, SOLICITACAO_COMPRA.CODIGO_EMPRESA) * SOLICITACAO_COMPRA.QUANTIDADE) VALOR_UNITARIO
FROM ZAVRA_MAT.SOLICITACAO_COMPRA, ZAVRA_RH.FUNCIONARIO,
     ZAVRA_MAT.MATERIAL, ZAVRA_MAT.ESTOQUE
WHERE (SOLICITACAO_COMPRA.CODIGO_FUNCIONARIO = FUNCIONARIO.CODIGO_FUNCIONARIO
AND    SOLICITACAO_COMPRA.CODIGO_MATERIAL = MATERIAL.CODIGO_MATERIAL
AND    SOLICITACAO_COMPRA.CODIGO_MATERIAL = ESTOQUE.CODIGO_MATERIAL(+)
AND    SOLICITACAO_COMPRA.ANO_PROCESSO is null
AND    SOLICITACAO_COMPRA.NUMERO_PROCESSO is null
AND ( ((:funcionario <> 0) AND (SOLICITACAO_COMPRA.CODIGO_FUNCIONARIO=:funcionario))
OR    ((:funcionario = 0) AND (SOLICITACAO_COMPRA.CODIGO_FUNCIONARIO <> 0)) )
AND ( ((:material <> 0) AND (SOLICITACAO_COMPRA.CODIGO_MATERIAL=:material))
OR    ((:material = 0) AND (SOLICITACAO_COMPRA.CODIGO_MATERIAL <> 0)) )
AND ( ((:codigo_empresa <> 0) AND (SOLICITACAO_COMPRA.CODIGO_EMPRESA=:codigo_empresa))
OR    ((:codigo_empresa = 0) AND (SOLICITACAO_COMPRA.CODIGO_EMPRESA <> 0)) )
AND NVL(ESTOQUE.CODIGO_ALMOXARIFADO,MATERIAL.CODIGO_ALMOXARIFADO) = DECODE(:ALMOXARIFADO,0,NVL(ESTOQUE.CODIGO_ALMOXARIFADO,MATERIAL.CODIGO_ALMOXARIFADO),:ALMOXARIFADO)
AND    SOLICITACAO_COMPRA.DATA BETWEEN :data_inicial AND :data_final )
AND MATERIAL.CODIGO_FAMILIA = DECODE(:CODIGO_FAMILIA, 0, MATERIAL.CODIGO_FAMILIA, :CODIGO_FAMILIA)
AND MATERIAL.CODIGO_GRUPO = DECODE(:CODIGO_GRUPO, 0, MATERIAL.CODIGO_GRUPO, :CODIGO_GRUPO)
AND zavra.permissao_empresa(SOLICITACAO_COMPRA.CODIGO_EMPRESA) = 1
ORDER BY
  FUNCIONARIO.NOME,
  MATERIAL.NOME,  
  SOLICITACAO_COMPRA.DATA)sql").split(QLatin1Char('\n'));
    return lines;
}

const QStringList& Q_Virtual() {
    // Serves both write-off listings, and its first entry is an SQL comment line. Every code
    // filter is a DECODE in which 0 matches any value. :BAIXADA = 'S' keeps rows that have a
    // write-off date and 'N' keeps rows without one; any other text matches no row.
    static const QStringList lines = QStringLiteral(R"sql(--virtual
SELECT DISTINCT S.DATA,
       S.NUMERO_SOLICITACAO,
       S.CODIGO_MATERIAL,
       S.QUANTIDADE,
       S.PREVISAO_ENTREGA PRAZO_ENTREGA,
       F.NOME SOLICITANTE,
       M.NOME MATERIAL,
       S.CODIGO_EMPRESA,
       (ZAVRA_MAT.CUSTO_MEDIO(S.CODIGO_MATERIAL, SYSDATE, S.CODIGO_EMPRESA) * S.QUANTIDADE) VALOR_UNITARIO
FROM ZAVRA_MAT.SOLICITACAO_COMPRA S, ZAVRA_RH.FUNCIONARIO F,
     ZAVRA_MAT.MATERIAL M, ZAVRA_MAT.ESTOQUE E
WHERE  S.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO
  AND  S.CODIGO_MATERIAL    = M.CODIGO_MATERIAL
  AND  S.CODIGO_MATERIAL    = E.CODIGO_MATERIAL(+)
  AND S.CODIGO_FUNCIONARIO  = DECODE(:CODIGO_FUNCIONARIO,0,S.CODIGO_FUNCIONARIO,:CODIGO_FUNCIONARIO)
  AND S.CODIGO_MATERIAL     = DECODE(:CODIGO_MATERIAL,0,S.CODIGO_MATERIAL,:CODIGO_MATERIAL)
  AND S.CODIGO_EMPRESA      = DECODE(:codigo_empresa,0,S.CODIGO_EMPRESA,:codigo_empresa)
  AND S.DATA BETWEEN :data_inicial AND :data_final 
  AND NVL(E.CODIGO_ALMOXARIFADO,M.CODIGO_ALMOXARIFADO) = DECODE(:ALMOXARIFADO,0,NVL(E.CODIGO_ALMOXARIFADO,M.CODIGO_ALMOXARIFADO),:ALMOXARIFADO)
  AND M.CODIGO_FAMILIA = DECODE(:CODIGO_FAMILIA, 0, M.CODIGO_FAMILIA, :CODIGO_FAMILIA)
  AND M.CODIGO_GRUPO = DECODE(:CODIGO_GRUPO, 0, M.CODIGO_GRUPO, :CODIGO_GRUPO)
  AND ((:BAIXADA = 'S' AND (DATA_BAIXA IS NOT NULL)) OR (:BAIXADA = 'N' AND (DATA_BAIXA IS NULL)))
  AND zavra.permissao_empresa(S.CODIGO_EMPRESA) = 1
  ORDER BY
  F.NOME,
  M.NOME,  
  S.DATA)sql").split(QLatin1Char('\n'));
    return lines;
}

const QStringList& modelo(Listagem listagem) {
    // Baixadas and NaoBaixadas leave the switch, and so does any value outside the listed cases;
    // all of them end on Q_Virtual.
    switch (listagem) {
    case Listagem::Atendidas:
        return Q_Atendidas();
    case Listagem::NaoAtendidas:
        return Q_Nao_Atendidas();
    case Listagem::Baixadas:
    case Listagem::NaoBaixadas:
        break;
    }
    return Q_Virtual();
}

// ---- checks -----------------------------------------------------------------------------------

std::optional<QString> verificaPeriodo(const std::optional<QDate>& inicial, const std::optional<QDate>& final_) {
    // A missing date or an invalid QDate gives the first message before any comparison is made.
    // Equal dates are accepted, and a period running from 10/03 to 05/03 gives the second message.
    if (!inicial || !final_ || !inicial->isValid() || !final_->isValid())
        return QStringLiteral("Data(s) Inválidas !");
    if (*final_ < *inicial)
        return QStringLiteral("Data Inicial não pode ser maior que Data Final !");
    return std::nullopt;
}

std::optional<QString> verificaFamilia(double familia) {
    // Accepts anything from 0 up to just below 100, fractions included: 99.5 passes, while 100 and
    // -1 are refused.
    if (codigoFamiliaGrupoValido(familia))
        return std::nullopt;
    return QStringLiteral("Família Inválida !");
}

std::optional<QString> verificaGrupo(double grupo) {
    if (codigoFamiliaGrupoValido(grupo))
        return std::nullopt;
    return QStringLiteral("Grupo Inválido !");
}

// ---- parameters ---------------------------------------------------------------------------------

namespace {

// A code box's text read as a whole number.
qint64 inteiro(double codigo) { return static_cast<qint64>(std::trunc(codigo)); }

// Turns a negative code into 0, which the process templates read as every family or group: -5
// gives 0, and 12 stays 12.
double positivo(double codigo) { return codigo > 0 ? codigo : 0; }

} // namespace

void preparaConsulta(db::Query& query, const FiltroRelatorio& filtro) {
    // The period is checked before the query is touched, so a refused period leaves the query's
    // text and bindings as they were. Past this check both optionals hold valid dates, which the
    // dereferences below rely on.
    if (const auto refused = verificaPeriodo(filtro.dataInicial, filtro.dataFinal))
        throw std::invalid_argument(refused->toStdString());
    query.close();
    query.setSql(modelo(filtro.listagem));
    query.param(QStringLiteral("data_inicial")).setAsDate(*filtro.dataInicial);
    query.param(QStringLiteral("data_final")).setAsDate(*filtro.dataFinal);
    // Bound for every listing; the two process listings bind it again below with the fraction cut
    // off.
    query.param(QStringLiteral("almoxarifado")).setAsFloat(filtro.almoxarifado);
    // The process templates take integer codes truncated toward zero, so 12.9 becomes 12, and they
    // clamp family and group at 0. The write-off template takes the raw doubles under its own
    // parameter names.
    if (filtro.listagem == Listagem::Atendidas || filtro.listagem == Listagem::NaoAtendidas) {
        query.param(QStringLiteral("funcionario")).setAsInteger(inteiro(filtro.funcionario));
        query.param(QStringLiteral("material")).setAsInteger(inteiro(filtro.material));
        query.param(QStringLiteral("codigo_empresa")).setAsInteger(inteiro(filtro.empresa));
        query.param(QStringLiteral("almoxarifado")).setAsFloat(static_cast<double>(inteiro(filtro.almoxarifado)));
        query.param(QStringLiteral("codigo_familia")).setAsFloat(positivo(filtro.familia));
        query.param(QStringLiteral("codigo_grupo")).setAsFloat(positivo(filtro.grupo));
    } else {
        query.param(QStringLiteral("codigo_funcionario")).setAsFloat(filtro.funcionario);
        query.param(QStringLiteral("codigo_material")).setAsFloat(filtro.material);
        query.param(QStringLiteral("codigo_empresa")).setAsFloat(filtro.empresa);
        query.param(QStringLiteral("codigo_familia")).setAsFloat(filtro.familia);
        query.param(QStringLiteral("codigo_grupo")).setAsFloat(filtro.grupo);
        // Baixadas sends 'S' and NaoBaixadas sends 'N', the two values that Q_Virtual's write-off
        // condition tests.
        query.param(QStringLiteral("baixada"))
            .setAsText(filtro.listagem == Listagem::Baixadas ? QStringLiteral("S") : QStringLiteral("N"));
    }
}

// ---- logo ---------------------------------------------------------------------------------------

std::optional<QImage> logotipoEmpresaAtual(db::Database& database) {
    db::Query q(database);
    // No company code is bound here; the server function in the WHERE clause chooses the row.
    q.addSql(QStringLiteral("SELECT LOGOTIPO FROM ZAVRA_FIS.EMPRESA"));
    q.addSql(QStringLiteral(" WHERE CODIGO_EMPRESA = ZAVRA.PKG_ZAVRA.GET_EMPRESA"));
    q.open();
    QImage image;
    // No row, a null LOGOTIPO, or bytes that QImage cannot decode all give no logo. Only the first
    // field of the current row is read, and errors raised by open are not caught here.
    if (q.isEmpty() || q.field(0).isNull() || !image.loadFromData(q.field(0).value().toBlob()))
        return std::nullopt;
    return image;
}

// ---- CSV ----------------------------------------------------------------------------------------

namespace {

QString csvField(const QString& text) {
    // Text containing none of comma, quote, CR, LF or semicolon is written unchanged; the
    // semicolon is quoted as well.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char(';')))
        return text;
    // Doubles every quote, then wraps the whole text in quotes, so a"b becomes "a""b".
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvValue(const db::Variant& value) {
    // Null becomes an empty, unquoted field. Both numeric kinds go through floatToText, and every
    // other kind, dates included, goes through its text form.
    switch (value.type()) {
    case db::Variant::Type::Null:
        return QString();
    case db::Variant::Type::Float:
    case db::Variant::Type::Integer:
        return csvField(floatToText(value.toFloat()));
    default:
        return csvField(value.toText());
    }
}

} // namespace

void writeCsv(db::Query& query, QTextStream& out) {
    // Writes the header from fieldNames, then reads each record by index through valueAt. Values
    // are joined by commas, and each line ends with a bare '\n'.
    QStringList header;
    for (const QString& name : query.fieldNames())
        header << csvField(name);
    out << header.join(QLatin1Char(',')) << '\n';
    for (int r = 0; r < query.recordCount(); ++r) {
        QStringList line;
        for (int f = 0; f < query.fieldCount(); ++f)
            line << csvValue(query.valueAt(r, f));
        out << line.join(QLatin1Char(',')) << '\n';
    }
}

} // namespace zavra::compras::relatorio
