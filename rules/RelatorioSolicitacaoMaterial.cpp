#include "rules/RelatorioSolicitacaoMaterial.h"

#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Band.h"
#include "platform/report/Element.h"

#include <QTextStream>

#include <cmath>
#include <stdexcept>

namespace zavra::compras::relatorio {

// ---- templates (the trailing blanks of some lines are part of the text) --------------------------

const QStringList& Q_Atendidas() {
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
    if (!inicial || !final_ || !inicial->isValid() || !final_->isValid())
        return QStringLiteral("Data(s) Inválidas !");
    if (*final_ < *inicial)
        return QStringLiteral("Data Inicial não pode ser maior que Data Final !");
    return std::nullopt;
}

std::optional<QString> verificaFamilia(double familia) {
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

double positivo(double codigo) { return codigo > 0 ? codigo : 0; }

} // namespace

void preparaConsulta(db::Query& query, const FiltroRelatorio& filtro) {
    if (const auto refused = verificaPeriodo(filtro.dataInicial, filtro.dataFinal))
        throw std::invalid_argument(refused->toStdString());
    query.close();
    query.setSql(modelo(filtro.listagem));
    query.param(QStringLiteral("data_inicial")).setAsDate(*filtro.dataInicial);
    query.param(QStringLiteral("data_final")).setAsDate(*filtro.dataFinal);
    query.param(QStringLiteral("almoxarifado")).setAsFloat(filtro.almoxarifado);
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
        query.param(QStringLiteral("baixada"))
            .setAsText(filtro.listagem == Listagem::Baixadas ? QStringLiteral("S") : QStringLiteral("N"));
    }
}

// ---- layout -------------------------------------------------------------------------------------

namespace {

using report::Band;
using report::Element;
using report::TextFont;

TextFont arial(double size, bool bold = false, bool italic = false) {
    return TextFont::of(QStringLiteral("Arial"), size, bold, italic);
}

// The page header and footer every printed layout of the module shares: logo, title and rule on
// top; rule, system line, issue date and time and page number at the bottom, its items at the
// right end of the band.
void pageBase(report::Report& r, const QImage& logo, double headerHeight, double logoHeight) {
    Band header(Band::Kind::PageHeader, headerHeight, QStringLiteral("QRBand2"));
    Element picture = Element::picture(logo, 0.5, 0.5, 38.6, logoHeight).withName(QStringLiteral("QRImage1"));
    picture.imageStretch = true;
    header.add(picture);
    Element title = Element::label(r.title(), 0, 5.3)
                        .withName(QStringLiteral("QRLabel1"))
                        .withFont(TextFont::of(QStringLiteral("Tahoma"), 14))
                        .withAlignment(Qt::AlignRight);
    title.alignToBand = true;
    header.add(title);
    header.add(Element::hLine(headerHeight - 1.8).withName(QStringLiteral("QRShape1")));
    r.setBand(header);

    // The footer's items keep their distances from the band's right end.
    const double shift = r.pageSetup().printableWidth() - 190.0;
    Band footer(Band::Kind::PageFooter, 9.0, QStringLiteral("QRBand4"));
    footer.add(Element::hLine(0).withName(QStringLiteral("QRShape2")));
    footer.add(Element::label(QStringLiteral("ZAVRA - Sistemas Corporativos"), 0.5, 1.1)
                   .withName(QStringLiteral("QRLabel4"))
                   .withFont(arial(10)));
    footer.add(Element::label(QStringLiteral("Emissão:"), 112.4 + shift, 1.1).withName(QStringLiteral("QRLabel5")));
    // Sized to its text: a fixed frame cut the seconds off in Arial 10.
    footer.add(Element::systemData(Element::SystemKind::DateTime, 128.1 + shift, 1.1)
                   .withName(QStringLiteral("QRSysData1")));
    footer.add(Element::label(QStringLiteral("Página:"), 167.2 + shift, 1.1).withName(QStringLiteral("QRLabel6")));
    Element page = Element::systemData(Element::SystemKind::PageNumber, 0, 1.1, 7.9).withName(QStringLiteral("QRSysData2"));
    page.alignToBand = true;
    page.alignment = Qt::AlignRight;
    footer.add(page);
    r.setBand(footer);
}

Element coluna(const QString& caption, double left, double width, Qt::Alignment alignment = Qt::AlignLeft) {
    return Element::label(caption, left, 4.5, width).withAlignment(alignment);
}

Element campo(const QString& field, double left, double width, Qt::Alignment alignment = Qt::AlignLeft) {
    return Element::fieldText(field, left, 0.8, width).withName(field).withAlignment(alignment);
}

} // namespace

report::Report layout(const QImage& logo) {
    report::Report r;
    report::PageSetup page;
    page.orientation = QPageLayout::Landscape;
    page.margins = QMarginsF(10, 10, 10, 10);
    r.setPageSetup(page);
    r.setTitle(tituloRelatorio);
    r.setBaseFont(arial(10));
    r.setPrintIfEmpty(false);
    pageBase(r, logo, 13.0, 10.8);

    Band columns(Band::Kind::ColumnHeader, 11.1, QStringLiteral("ColumnHeaderBand1"));
    columns.font = arial(8);
    columns.add(coluna(QStringLiteral("Empresa"), 0.0, 11.4));
    columns.add(coluna(QStringLiteral("Data"), 15.6, 7.4));
    columns.add(coluna(QStringLiteral("Solicitação"), 29.4, 17.2, Qt::AlignRight));
    columns.add(coluna(QStringLiteral("Código"), 48.9, 10.8, Qt::AlignRight));
    columns.add(coluna(QStringLiteral("Material"), 63.5, 12.4));
    columns.add(coluna(QStringLiteral("Qtde."), 219.1, 15.1, Qt::AlignRight));
    columns.add(coluna(QStringLiteral("Valor"), 238.7, 14.0, Qt::AlignRight));
    Element prazo = Element::label(QStringLiteral("Prazo de Entrega"), 259.8, 1.0, 15.1).wrapped(false);
    columns.add(prazo);
    columns.add(Element::hLine(9.5));
    r.setBand(columns);

    report::Group porSolicitante(QStringLiteral("SOLICITANTE"));
    porSolicitante.newPage = true;
    porSolicitante.repeatHeaderOnNewPage = false;
    Band groupHeader(Band::Kind::GroupHeader, 8.5, QStringLiteral("QRGroup1"));
    groupHeader.add(Element::label(QStringLiteral("Solicitante:"), 1.1, 1.5).withFont(arial(10, true)));
    groupHeader.add(Element::fieldText(QStringLiteral("SOLICITANTE"), 23.0, 1.8, 180)
                        .withName(QStringLiteral("SOLICITANTE"))
                        .withFont(arial(9, true)));
    groupHeader.add(Element::hLine(6.3));
    porSolicitante.header = groupHeader;
    Band groupFooter(Band::Kind::GroupFooter, 4.8, QStringLiteral("QRBand5"));
    groupFooter.backgroundColor = QColor(223, 223, 223);
    groupFooter.bottomBorderWeight = 0.75;
    groupFooter.add(Element::label(QStringLiteral("Total"), 0, 0.5).withFont(arial(9, false, true)));
    groupFooter.add(Element::sum(QStringLiteral("VALOR_UNITARIO"), QStringLiteral("#,###,###,##0.00"), 221.5, 0.5, 31.8)
                        .withName(QStringLiteral("TotalSolicitante"))
                        .withAlignment(Qt::AlignRight)
                        .withFont(arial(9, false, true)));
    porSolicitante.footer = groupFooter;
    r.addGroup(porSolicitante);

    Band detail(Band::Kind::Detail, 5.3, QStringLiteral("DetailBand1"));
    detail.font = arial(8);
    detail.add(campo(QStringLiteral("CODIGO_EMPRESA"), 0.0, 10.8, Qt::AlignRight));
    detail.add(campo(QStringLiteral("DATA"), 12.2, 16.1, Qt::AlignHCenter));
    detail.add(campo(QStringLiteral("NUMERO_SOLICITACAO"), 29.6, 17.2, Qt::AlignRight));
    detail.add(campo(QStringLiteral("CODIGO_MATERIAL"), 48.2, 13.2, Qt::AlignRight));
    detail.add(campo(QStringLiteral("MATERIAL"), 63.0, 155.0));
    detail.add(campo(QStringLiteral("QUANTIDADE"), 219.6, 14.8, Qt::AlignRight));
    detail.add(campo(QStringLiteral("VALOR_UNITARIO"), 236.3, 16.9, Qt::AlignRight).withFormat(QStringLiteral("###,##0.00")));
    detail.add(campo(QStringLiteral("PRAZO_ENTREGA"), 256.1, 19.1));
    r.setBand(detail);

    Band summary(Band::Kind::Summary, 5.0, QStringLiteral("SummaryBand1"));
    summary.backgroundColor = QColor(192, 192, 192);
    summary.add(Element::label(QStringLiteral("TOTAL GERAL"), 0.3, 0.5).withFont(arial(9, true, true)));
    summary.add(Element::sum(QStringLiteral("VALOR_UNITARIO"), QStringLiteral("#,###,###,##0.00;;0"), 205.8, 0.5, 47.4)
                    .withName(QStringLiteral("TotalGeral"))
                    .withAlignment(Qt::AlignRight)
                    .withFont(arial(9, true, true)));
    r.setBand(summary);
    return r;
}

QImage logotipoEmpresaAtual(db::Database& database) {
    try {
        db::Query q(database);
        q.addSql(QStringLiteral("SELECT LOGOTIPO FROM ZAVRA_FIS.EMPRESA"));
        q.addSql(QStringLiteral(" WHERE CODIGO_EMPRESA = ZAVRA.PKG_ZAVRA.GET_EMPRESA"));
        q.open();
        QImage image;
        if (!q.isEmpty() && !q.field(0).isNull())
            image.loadFromData(q.field(0).value().toBlob());
        return image;
    } catch (...) {
        return QImage();
    }
}

// ---- CSV ----------------------------------------------------------------------------------------

namespace {

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char(';')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvValue(const db::Variant& value) {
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
