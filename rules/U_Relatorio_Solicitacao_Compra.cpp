/*
 * Builds the purchase request print layout on the shared page base and feeds it from the
 * consumption history view joined with the company. seleciona turns the chosen requests into an OR
 * of year and number pairs, appends it to the statement and keeps the selection. gera reruns the
 * query and copies each row into an in-memory source. It appends the selection's four figures to
 * each row whose year and number match, then lays the report out. seleciona must run before gera,
 * or the query is unfiltered and no row gets figures.
 */
#include "rules/U_Relatorio_Solicitacao_Compra.h"

#include "platform/db/Database.h"
#include "platform/report/Band.h"
#include "platform/report/Element.h"
#include "platform/report/RowsDataSource.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace zavra::compras {

using report::Band;
using report::Element;
using report::TextFont;

namespace {

// The base statement already ends in a WHERE clause, which is why condicaoSelecao's text starts
// with AND. RAZAO_SOCIAL puts the company code in parentheses before the company name.
const QStringList kRelatorio{
    QStringLiteral("SELECT V.* ,"),
    QStringLiteral("       '('||TO_CHAR(E.CODIGO_EMPRESA,'09')||') '||E.RAZAO_SOCIAL RAZAO_SOCIAL"),
    QStringLiteral("  FROM ZAVRA_MAT.V_HISTORICO_CONSUMO_COMPRA V, ZAVRA_FIS.EMPRESA E"),
    QStringLiteral(" WHERE V.CODIGO_EMPRESA = E.CODIGO_EMPRESA"),
};

// The request-list figures added to each row of the view.
const QStringList kFiguras{QStringLiteral("MEDIA_CONSUMO"), QStringLiteral("ESTOQUE_MINIMO"),
                           QStringLiteral("ESTOQUE_ATUAL"), QStringLiteral("SUGESTAO_COMPRA")};

// Rounds to the nearest whole number, with halves going away from zero, so 2024.6 gives 2025. The
// condition text and the lookup keys both use it, so the two sides agree.
qint64 inteiro(double value) { return std::llround(value); }

TextFont verdana(double size, bool bold = false) { return TextFont::of(QStringLiteral("Verdana"), size, bold); }
TextFont arial(double size, bool bold = false) { return TextFont::of(QStringLiteral("Arial"), size, bold); }

QVariant toVariant(const db::Variant& v) {
    switch (v.type()) {
    case db::Variant::Type::Null: return QVariant();
    case db::Variant::Type::Float:
    // Both numeric kinds become double, so an integer column reaches the layout as a
    // floating-point value.
    case db::Variant::Type::Integer: return v.toFloat();
    case db::Variant::Type::Text: return v.toText();
    case db::Variant::Type::DateTime: return v.toDateTime();
    case db::Variant::Type::Blob: return v.toBlob();
    }
    return QVariant();
}

} // namespace

TF_Relatorio_Solicitacao_Compra::TF_Relatorio_Solicitacao_Compra(db::Database& database, Logotipo logotipo)
    : TF_Relatorio_Default(std::move(logotipo)), Q_Relatorio(database, QStringLiteral("Q_Relatorio")) {
    setTitulo(QStringLiteral("Solicitação de Compras"));
    Q_Relatorio.setSql(kRelatorio);
    montaDetalhe();
}

void TF_Relatorio_Solicitacao_Compra::montaDetalhe() {
    // One detail band of height 93.9 per record. Elements without a font of their own inherit the
    // band's Arial 8; the four figure fields and the lower table are such elements.
    Band d(Band::Kind::Detail, 93.9, QStringLiteral("DetailBand1"));
    d.font = arial(8);
    const auto label = [&](const QString& text, double top, double left, const TextFont& font, double width = 0,
                           bool right = false) {
        Element& e = d.add(Element::label(text, left, top, width).withFont(font));
        if (right)
            e.alignment = Qt::AlignRight;
        return &e;
    };
    const auto field = [&](const char* name, double top, double left, std::optional<TextFont> font = {},
                           double width = 0, bool right = false) {
        Element& e = d.add(Element::fieldText(QLatin1String(name), left, top, width).withName(QLatin1String(name)));
        e.font = font;
        if (right)
            e.alignment = Qt::AlignRight;
        return &e;
    };

    label(QStringLiteral("Empresa:"), 0.5, 2.1, verdana(10, true));
    // A long company name is cut where "Solicitação" begins, never drawn over it.
    field("RAZAO_SOCIAL", 0.5, 21.7, arial(10, true), 110.9 - 21.7 - 1);
    label(QStringLiteral("Solicitação"), 0.5, 110.9, verdana(10, true));
    field("ANO_SOLICITACAO", 0.3, 139.2, arial(12, true), 13.2);
    label(QStringLiteral("/"), 0.3, 153.5, verdana(12, true));
    field("NUMERO_SOLICITACAO", 0.3, 157.7, arial(12, true), 31.2);
    d.add(Element::hLine(5.8, 0.3, 188.4));
    label(QStringLiteral("Data:"), 6.9, 21.4, verdana(10, true));
    field("DATA", 6.6, 33.3, verdana(10));
    label(QStringLiteral("Data de Necessidade:"), 6.6, 73.0, verdana(10, true));
    field("PREVISAO_ENTREGA", 6.6, 122.8, verdana(10));
    label(QStringLiteral("Quantidade:"), 12.2, 8.2, verdana(10, true));
    field("QUANTIDADE", 11.9, 33.3, verdana(10), 17.2, true)->displayFormat = QStringLiteral("#########0.00");
    field("CODIGO_UNIDADE_MEDIDA", 12.2, 51.3, verdana(10));
    label(QStringLiteral("Solicitante:"), 17.5, 10.3, verdana(10, true));
    field("SOLICITANTE", 17.2, 33.3, verdana(10), 83.1);
    label(QStringLiteral("Material:"), 22.8, 14.8, verdana(10, true));
    field("CODIGO_MATERIAL", 22.8, 33.3, verdana(10), 20.1);
    // Wrapped inside a fixed frame height of 11.9, so it ends at 34.9, just above the Família row
    // at 35.5. The observation field below does the same, running from 51.9 to the rule at 63.5.
    Element* material = field("MATERIAL", 23.0, 54.2, verdana(10), 134.9);
    material->frame.setHeight(11.9);
    material->wrapped(true);
    label(QStringLiteral("Família:"), 35.5, 16.4, verdana(10, true));
    field("FAMILIA", 35.5, 33.3, verdana(10));
    label(QStringLiteral("Grupo:"), 40.7, 19.1, verdana(10, true));
    field("GRUPO", 40.7, 33.3, verdana(10));
    // The tax captions are right-aligned in fixed widths so that each ends before its value: 6.6 +
    // 25.4 = 32.0, left of ICMS_ENTRADA at 33.3, and 52.4 + 21.7 = 74.1, left of IPI_ENTRADA at
    // 75.1.
    label(QStringLiteral("ICMS Entrada:"), 46.0, 6.6, verdana(9, true), 25.4, true);
    field("ICMS_ENTRADA", 46.0, 33.3, verdana(9));
    label(QStringLiteral("IPI Entrada:"), 46.0, 52.4, verdana(9, true), 21.7, true);
    field("IPI_ENTRADA", 46.0, 75.1, verdana(9));
    label(QStringLiteral("ICMS Saída:"), 46.0, 93.1, verdana(9, true), 21.7, true);
    field("ICMS_SAIDA", 46.0, 116.2, verdana(9));
    label(QStringLiteral("IPI Saída:"), 46.0, 136.0, verdana(9, true), 18.3, true);
    field("IPI_SAIDA", 46.0, 155.0, verdana(9));
    label(QStringLiteral("Observação:"), 51.9, 7.7, verdana(10, true));
    Element* observacao = field("OBSERVACAO", 51.9, 33.3, verdana(8), 155.6);
    observacao->frame.setHeight(11.6);
    observacao->wrapped(true);
    d.add(Element::hLine(63.5, 0.3));
    label(QStringLiteral("Consumo nos últimos 3 meses"), 64.0, 0.0, verdana(10, true));
    label(QStringLiteral("Média de Consumo:"), 76.2, 1.1, verdana(9, true));
    field("MEDIA_CONSUMO", 76.2, 36.0);
    label(QStringLiteral("Est. Mínimo:"), 76.2, 61.4, verdana(9, true));
    field("ESTOQUE_MINIMO", 76.2, 83.9);
    label(QStringLiteral("Qtd Estoque:"), 76.2, 109.0, verdana(9, true));
    field("ESTOQUE_ATUAL", 76.2, 132.6);
    label(QStringLiteral("Sugestão:"), 76.2, 158.0, verdana(9, true));
    field("SUGESTAO_COMPRA", 76.2, 176.7);
    d.add(Element::hLine(81.0, 0.0));
    label(QStringLiteral("Data"), 84.1, 1.6, arial(8, true));
    label(QStringLiteral("Material"), 84.1, 23.0, arial(8, true));
    label(QStringLiteral("Nome"), 84.1, 40.5, arial(8, true));
    label(QStringLiteral("Quantidade"), 84.1, 141.3, arial(8, true));
    // Repeats the request's main fields in one line as a small table row under the captions at
    // 84.1.
    d.add(Element::fieldText(QStringLiteral("DATA"), 1.6, 88.9));
    d.add(Element::fieldText(QStringLiteral("CODIGO_MATERIAL"), 12.4, 88.9, 22.5)).alignment = Qt::AlignRight;
    d.add(Element::fieldText(QStringLiteral("MATERIAL"), 40.2, 88.9, 97.6));
    d.add(Element::fieldText(QStringLiteral("QUANTIDADE"), 140.5, 88.9, 17.7)).alignment = Qt::AlignRight;
    report().setBand(d);
}

QString TF_Relatorio_Solicitacao_Compra::condicaoSelecao(const std::vector<SolicitacaoResumo>& selecao) {
    // An empty selection throws here instead of returning an empty clause, which would leave the
    // statement unfiltered.
    if (selecao.empty())
        throw std::invalid_argument("condicaoSelecao: no request selected");
    QStringList pares;
    pares.reserve(qsizetype(selecao.size()));
    // Requests 3/15 and 3/16 give " AND ((V.ANO_SOLICITACAO = 3 AND V.NUMERO_SOLICITACAO = 15) OR
    // (V.ANO_SOLICITACAO = 3 AND V.NUMERO_SOLICITACAO = 16))".
    for (const SolicitacaoResumo& s : selecao)
        pares << QStringLiteral("(V.ANO_SOLICITACAO = %1 AND V.NUMERO_SOLICITACAO = %2)")
                     .arg(inteiro(s.ano))
                     .arg(inteiro(s.numero));
    return QStringLiteral(" AND (") + pares.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

void TF_Relatorio_Solicitacao_Compra::seleciona(const std::vector<SolicitacaoResumo>& selecao) {
    // The condition is built first, so an empty selection throws before the query or the kept
    // selection change. The statement is reset to the base so that repeated calls do not stack
    // conditions.
    const QString linha = condicaoSelecao(selecao);
    Q_Relatorio.close();
    Q_Relatorio.setSql(kRelatorio);
    Q_Relatorio.addSql(linha);
    m_selecao = selecao;
}

report::ReportDocument TF_Relatorio_Solicitacao_Compra::gera(const QDateTime& printedAt) {
    // Closing and then opening makes every call read from the server again, also after an earlier
    // production.
    Q_Relatorio.close();
    Q_Relatorio.open();
    // Keys are the rounded year and number, and with duplicate pairs emplace keeps the first
    // entry. The stored pointers point into m_selecao, which does not change during this call.
    std::map<std::pair<qint64, qint64>, const SolicitacaoResumo*> porChave;
    for (const SolicitacaoResumo& s : m_selecao)
        porChave.emplace(std::make_pair(inteiro(s.ano), inteiro(s.numero)), &s);

    const QStringList campos = Q_Relatorio.fieldNames();
    const int ano = campos.indexOf(QStringLiteral("ANO_SOLICITACAO"));
    const int numero = campos.indexOf(QStringLiteral("NUMERO_SOLICITACAO"));
    // Columns are the view's fields followed by the four figures in kFiguras order, which is the
    // order in which the values are appended below.
    report::RowsDataSource dados(campos + kFiguras);
    for (int row = 0; row < Q_Relatorio.recordCount(); ++row) {
        report::RowsDataSource::Row linha;
        linha.reserve(size_t(campos.size() + kFiguras.size()));
        for (int f = 0; f < campos.size(); ++f)
            linha.push_back(toVariant(Q_Relatorio.valueAt(row, f)));
        const auto found = porChave.find({inteiro(Q_Relatorio.valueAt(row, ano).toFloat()),
                                          inteiro(Q_Relatorio.valueAt(row, numero).toFloat())});
        // A row whose pair is not in the selection keeps only the view's values, without the four
        // figures.
        if (found != porChave.end()) {
            const SolicitacaoResumo& s = *found->second;
            linha.insert(linha.end(), {s.mediaConsumo, s.estoqueMinimo, s.estoqueAtual, s.sugestaoCompra});
        }
        dados.addRow(std::move(linha));
    }
    // produce runs the base's before-print step, so the logo is read here on the first call for
    // this instance.
    return produce(dados, printedAt);
}

} // namespace zavra::compras
