/*
 * Keeps every SQL statement of the request detail window, its stock panel and line recording as an
 * inline const QString, so each one is a single object shared by all translation units that
 * include the header. Most statements carry named bind placeholders such as :material, to be bound
 * when run. The four templates near the end instead carry %NAME% tokens that are replaced in the
 * text, and kPesquisaEmpenho has neither kind. Two tables pair a corpus file name with a pointer
 * to a constant. Taking a variable's address needs no initialised QString, so the order in which
 * the constants are initialised does not affect the tables.
 */
#pragma once
// The statements of the request detail window, its stock panel, its pending requests list and the
// recording of a line, each exactly as it is sent (marker comments included), one named constant
// per statement with its parameters beside it. The rules in DetalheRegras / GravaSolicitacao and
// the windows take them from here; tests/rules compare each with its copy in tests/fixtures/corpus.
//
// Statements whose text carries a number (a company code in a search) are built by functions in
// DetalheRegras from these parts, with the number written as an integer.
#include <QString>

namespace zavra::compras::sql {

// Q_Parametro: the configuration row (write-off of requests).
inline const QString kParametro = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ * FROM ZAVRA.CONFIG_ZAVRA)SQL");

// Whether the forecast follows the material's lead time.
inline const QString kUtilizaLeadTime = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ UTILIZA_LEAD_TIME FROM ZAVRA.CONFIG_ZAVRA)SQL");

// Q_Lead_Time: lead time of :material (float).
inline const QString kLeadTime = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ NVL(LEAD_TIME,0) LEAD_TIME
FROM ZAVRA_MAT.MATERIAL
WHERE CODIGO_MATERIAL=:material)SQL");

// Q_Pesquisa_Material: identification of :material (integer); only EFETUA_COMPRA is read.
inline const QString kPesquisaMaterial = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ MATERIAL.CODIGO_MATERIAL, MATERIAL.NOME MATERIAL, MATERIAL.CODIGO_GRUPO, MATERIAL.CODIGO_UNIDADE_MEDIDA,
       FAMILIA.NOME FAMILIA, GRUPO.CODIGO_FAMILIA, GRUPO.NOME GRUPO, UNIDADE_MEDIDA.DESCRICAO UNIDADE_MEDIDA,
       IDENTIFICACAO.COMPRA EFETUA_COMPRA
  FROM ZAVRA_MAT.MATERIAL, ZAVRA_MAT.FAMILIA, ZAVRA_MAT.GRUPO, ZAVRA_MAT.UNIDADE_MEDIDA, ZAVRA_MAT.IDENTIFICACAO
 WHERE (MATERIAL.CODIGO_FAMILIA = GRUPO.CODIGO_FAMILIA
   AND MATERIAL.CODIGO_GRUPO = GRUPO.CODIGO_GRUPO
   AND GRUPO.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA
   AND MATERIAL.CODIGO_UNIDADE_MEDIDA = UNIDADE_MEDIDA.CODIGO_UNIDADE_MEDIDA
   AND IDENTIFICACAO.CODIGO_IDENTIFICACAO = MATERIAL.CODIGO_IDENTIFICACAO)
   AND (MATERIAL.CODIGO_MATERIAL=:material)
)SQL");

// Q_Checagem: commitments configured for :familia/:grupo (floats).
inline const QString kChecagem = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ COUNT(*) CONTADOR
FROM ZAVRA_MAT.GRUPO_OBJETO_EMPENHO
WHERE CODIGO_FAMILIA = :familia
AND   CODIGO_GRUPO = :grupo
)SQL");

// Q_Checagem3: the cost object configured for :familia/:grupo/:empenho (floats).
inline const QString kChecagem3 = QStringLiteral(R"SQL(SELECT /*PRG #1599*/ CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO
FROM ZAVRA_MAT.GRUPO_OBJETO_EMPENHO
WHERE CODIGO_FAMILIA = :familia
AND   CODIGO_GRUPO = :grupo
AND   CODIGO_EMPENHO = :empenho
)SQL");

// Q_ContaContabil: account facts of :codigo_empenho for :codigo_empresa (floats).
inline const QString kContaContabil = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/  Tmp.*,
       o.descricao
 FROM(
SELECT e.codigo_empenho,
       c.possui_centro_custo,
       (SELECT COUNT(1) FROM zavra_fis.conta_contabil_objeto_custo co
         WHERE co.codigo_conta_contabil = c.codigo_conta_contabil) possui_objeto_custo,
       decode((SELECT COUNT(1) FROM zavra_fis.conta_contabil_objeto_custo co
                WHERE co.codigo_conta_contabil = c.codigo_conta_contabil),1,
              (SELECT co.codigo_objeto_custo FROM zavra_fis.conta_contabil_objeto_custo co
                WHERE co.codigo_conta_contabil = c.codigo_conta_contabil),NULL) codigo_objeto_custo,
       c.codigo_conta_contabil,
       c.conta
  FROM zavra_ger.empenho e,
       zavra_fis.conta_contabil c
 WHERE e.codigo_empenho = c.conta
   and e.codigo_empenho = :codigo_empenho
   AND ((c.codigo_empresa = :codigo_empresa) OR    
               (codigo_empresa IN (SELECT e.codigo_empresa 
                                     FROM zavra_fis.filial e
                                    WHERE e.codigo_empresa_filial = :codigo_empresa)))
)tmp,
 zavra_ger.objeto_custo o
 WHERE tmp.codigo_objeto_custo = o.codigo_objeto_custo (+)
)SQL");

// Q_Verifica_conta_contabil, code filter on (its last line): eligible accounts; integers :CODIGO_EMPRESA, :CODIGO_GRUPO, :CODIGO_FAMILIA, :CODIGO_EMPENHO.
inline const QString kContasElegiveis = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ * FROM (
SELECT X.*, '0' mensagem
  FROM (SELECT S.*
          FROM (SELECT DESCRICAO "DESCRIÇÃO", CODIGO_EMPENHO "CÓDIGO" FROM ZAVRA_GER.EMPENHO
                 WHERE ATIVO = 1 AND TIPO_EMPENHO_FINANCEIRO = 1) S,
               ZAVRA_FIS.CONTA_CONTABIL CC
         WHERE S."CÓDIGO" = CC.CONTA
           AND ((CC.CODIGO_EMPRESA = :CODIGO_EMPRESA) OR
                (CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA FROM ZAVRA_FIS.FILIAL E
                                     WHERE E.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA)))
           AND ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0
       ) X
 WHERE NOT EXISTS (SELECT 1
                     FROM
                          (SELECT G.CODIGO_EMPENHO, E.DESCRICAO DESCRICAO_EMPENHO, G.CODIGO_GRUPO, G.CODIGO_FAMILIA
                             FROM ZAVRA_MAT.GRUPO_OBJETO_EMPENHO G, ZAVRA_GER.EMPENHO E, ZAVRA_GER.OBJETO_CUSTO O
                            WHERE G.CODIGO_EMPENHO = E.CODIGO_EMPENHO
                              AND G.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO (+)
                              AND G.CODIGO_GRUPO = :CODIGO_GRUPO
                              AND G.CODIGO_FAMILIA = :CODIGO_FAMILIA
                           UNION ALL
                           SELECT G.CODIGO_EMPENHO, E.DESCRICAO, G.CODIGO_GRUPO, G.CODIGO_FAMILIA
                             FROM ZAVRA_MAT.GRUPO G, ZAVRA_MAT.FAMILIA F, ZAVRA_GER.EMPENHO E
                            WHERE G.CODIGO_FAMILIA = F.CODIGO_FAMILIA
                              AND G.CODIGO_EMPENHO = E.CODIGO_EMPENHO
                              AND G.CODIGO_GRUPO = :CODIGO_GRUPO
                              AND G.CODIGO_FAMILIA = :CODIGO_FAMILIA) EX,
                          ZAVRA_FIS.CONTA_CONTABIL CC
                    WHERE EX.CODIGO_EMPENHO = CC.CONTA
                      AND ((CC.CODIGO_EMPRESA = :CODIGO_EMPRESA) OR
                           (CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA FROM ZAVRA_FIS.FILIAL E
                                                WHERE E.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA)))
                      AND ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0)
UNION ALL
SELECT X2.*, '1' mensagem
  FROM (SELECT EX.DESCRICAO_EMPENHO, EX.CODIGO_EMPENHO
          FROM
               (SELECT G.CODIGO_EMPENHO, E.DESCRICAO DESCRICAO_EMPENHO, G.CODIGO_GRUPO, G.CODIGO_FAMILIA
                  FROM ZAVRA_MAT.GRUPO_OBJETO_EMPENHO G, ZAVRA_GER.EMPENHO E, ZAVRA_GER.OBJETO_CUSTO O
                 WHERE G.CODIGO_EMPENHO = E.CODIGO_EMPENHO
                   AND G.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO (+)
                   AND G.CODIGO_GRUPO = :CODIGO_GRUPO
                   AND G.CODIGO_FAMILIA = :CODIGO_FAMILIA
                UNION ALL
                SELECT G.CODIGO_EMPENHO, E.DESCRICAO, G.CODIGO_GRUPO, G.CODIGO_FAMILIA
                  FROM ZAVRA_MAT.GRUPO G, ZAVRA_MAT.FAMILIA F, ZAVRA_GER.EMPENHO E
                 WHERE G.CODIGO_FAMILIA = F.CODIGO_FAMILIA
                   AND G.CODIGO_EMPENHO = E.CODIGO_EMPENHO
                   AND G.CODIGO_GRUPO = :CODIGO_GRUPO
                   AND G.CODIGO_FAMILIA = :CODIGO_FAMILIA) EX
       ) X2,
       ZAVRA_FIS.CONTA_CONTABIL CC
 WHERE X2.CODIGO_EMPENHO = CC.CONTA
   AND ((CC.CODIGO_EMPRESA = :CODIGO_EMPRESA) OR
        (CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA FROM ZAVRA_FIS.FILIAL E
                             WHERE E.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA)))
   AND ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0
)
WHERE CÓDIGO = :CODIGO_EMPENHO)SQL");

// Who may change the commitment: :username (text).
inline const QString kAlteraEmpenho = QStringLiteral(R"SQL( SELECT /*PRG# 1599*/ f.alterar_empenho_solicit_compra "Altera_Empenho"
   FROM zavra_rh.funcionario f
  WHERE UPPER(f.Username) = UPPER(:username) 
)SQL");

// Existence of commitment :empenho (integer).
inline const QString kEmpenho = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ Codigo_Empenho FROM ZAVRA_GER.Empenho
WHERE Codigo_Empenho = :empenho)SQL");

// Active flag of commitment :codigo_empenho.
inline const QString kEmpenhoAtivo = QStringLiteral(R"SQL( Select /*PRG# 1599*/ ativo from zavra_ger.empenho 
  Where codigo_empenho = :codigo_empenho 
)SQL");

// Family and group of :cod_material (integer).
inline const QString kMaterialFamiliaGrupo = QStringLiteral(R"SQL(SELECT /*PRG #1597*/ codigo_familia, codigo_grupo FROM ZAVRA_MAT.Material
WHERE codigo_material = :cod_material)SQL");

// Existence of cost object :objeto (integer).
inline const QString kObjetoCusto = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ Codigo_Objeto_Custo FROM ZAVRA_GER.Objeto_Custo
WHERE Codigo_Objeto_Custo = :objeto)SQL");

// Active flag of cost object :codigo_objeto_custo.
inline const QString kObjetoCustoAtivo = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ ativo from ZAVRA_ger.objeto_custo
where codigo_objeto_custo = :codigo_objeto_custo )SQL");

// An open service order :sequencial_ordem_servico (integer).
inline const QString kOrdemServico = QStringLiteral(R"SQL(SELECT os.descricao_ordem_servico, 
       os.sequencial_ordem_servico 
  FROM zavra_man.ordem_servico os 
 WHERE os.data_pre_encerramento IS NULL 
   AND os.data_encerramento IS NULL 
   AND os.sequencial_ordem_servico = :sequencial_ordem_servico
)SQL");

// Company search: the companies the user may see.
inline const QString kPesquisaEmpresa = QStringLiteral(R"SQL(select /*PRG# 1599*/ codigo_empresa "Código Empresa", razao_social "Razão Social" from zavra_fis.empresa  where zavra.permissao_empresa(empresa.codigo_empresa) = 1)SQL");

// Service order search: the open orders, newest first.
inline const QString kPesquisaOrdemServico = QStringLiteral(R"SQL(Select /*PRG #1597*/os.sequencial_ordem_servico "Código", os.data_abertura "Data Abertura",  os.descricao_ordem_servico "Descrição" from zavra_man.ordem_servico os WHERE os.data_pre_encerramento IS NULL AND os.data_encerramento IS NULL order by os.data_abertura desc)SQL");

// Cost-object search: :username (text), :wordsearch.
inline const QString kPesquisaObjetoCusto = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ DISTINCT "Descrição", "Objeto de Custo" FROM ( 
SELECT O.Descricao "Descrição", O.Codigo_Objeto_Custo "Objeto de Custo"
  FROM ZAVRA_GER.Objeto_Custo O, ZAVRA_GER.Objeto_Custo_Funcionario C, ZAVRA_RH.Funcionario F
 WHERE C.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo 
   AND F.Codigo_Funcionario = C.Codigo_Funcionario 
   AND F.UserName = :username 
   AND O.Descricao like :wordsearch 
   and O.Ativo = 1 
UNION ALL
SELECT O.Descricao "Descrição", O.Codigo_Objeto_Custo "Objeto de Custo"
  FROM ZAVRA_GER.Objeto_Custo O, ZAVRA_RH.Funcionario F
 WHERE F.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo 
   AND F.UserName = :username 
   AND O.Descricao like :wordsearch 
   and O.Ativo = 1 
 ) T
)SQL");

// The stock panel: floats :codigo_almoxarifado, :codigo_material, :codigo_empresa, :ano_solicitacao, :numero_solicitacao; :data_solicitacao a date.
inline const QString kPosicaoEstoque = QStringLiteral(R"SQL( select /*prg #1597*/ 
        zavra_mat.estoque_atual_almoxarifado(m.codigo_material,decode(:codigo_almoxarifado, 0, nvl(e.codigo_almoxarifado,m.codigo_almoxarifado), :codigo_almoxarifado), sysdate) "estoque_atual", 
        nvl(e.estoque_minimo, m.estoque_minimo) estoque_minimo, 
        nvl(e.estoque_maximo, m.estoque_maximo) estoque_maximo, 
        zavra_mat.saidas(m.codigo_material, trunc(sysdate, 'MONTH'), sysdate, a.codigo_empresa) consumo_mes_atual, 
        zavra_mat.saidas(m.codigo_material, add_months(trunc(sysdate, 'MONTH'), - 1), last_day(add_months(sysdate, - 1)), a.codigo_empresa) consumo_mes_anterior, 
        nvl(zavra_mat.pkg_solicitacao_compra.consumo_medio_trimestre(m.codigo_material, :data_solicitacao, a.codigo_empresa),0) consumo_medio_trimestral, 
        nvl(zavra_mat.pkg_solicitacao_compra.quantidade_solicitacao(m.codigo_material, 
        decode(:codigo_almoxarifado, 0, nvl(e.codigo_almoxarifado,m.codigo_almoxarifado), :codigo_almoxarifado), :codigo_empresa, :data_solicitacao, :ano_solicitacao, :numero_solicitacao),0) qtde_solicitacao_pendente, 
        nvl(zavra_mat.pkg_ordem_compra.quantidade_pendente(m.codigo_material, :codigo_empresa),0) oc_pendente, 
        nvl(zavra_mat.pkg_solicitacao_compra.valor_ultima_compra(m.codigo_material,:data_solicitacao, :codigo_empresa),0) preco_ultima_compra 
  from zavra_mat.estoque e, 
       zavra_mat.material m, 
       zavra_mat.almoxarifado a 
  where m.codigo_material = e.codigo_material(+) 
    and m.codigo_almoxarifado = a.codigo_almoxarifado 
    and m.codigo_material = :codigo_material 
    and nvl(e.codigo_almoxarifado,m.codigo_almoxarifado) = decode(:codigo_almoxarifado, 0, m.codigo_almoxarifado, :codigo_almoxarifado) 
    and e.ativo = 1 
)SQL");

// Q_SolicitacoesPendentes: floats :p_codigo_material, :p_codigo_empresa, :p_codigo_almoxarifado, :p_ano_solicitacao, :p_numero_solicitacao; :p_data_base a date.
inline const QString kSolicitacoesPendentes = QStringLiteral(R"SQL(  SELECT *
    FROM(
         SELECT s.codigo_empresa, s.numero_solicitacao, s.ano_solicitacao, s.data,
                sum(nvl(s.quantidade_sem_baixar,0)) - sum(nvl(s.quantidade_baixada,0)) quantidade
           FROM (SELECT DISTINCT s.codigo_empresa, s.numero_solicitacao, s.ano_solicitacao, s.data,
                        s.quantidade as quantidade_sem_baixar, 0 as quantidade_baixada
                   FROM zavra_mat.solicitacao_compra s, zavra_mat.estoque e, zavra_mat.material m, zavra.config_zavra c
                  WHERE s.codigo_material = :p_codigo_material
                    AND e.codigo_material = m.codigo_material(+)
                    AND m.codigo_material = s.codigo_material
                    AND s.codigo_empresa = DECODE(:p_codigo_empresa,0,s.codigo_empresa,:p_codigo_empresa)
                    AND s.codigo_almoxarifado = DECODE(:p_codigo_almoxarifado, 0, s.codigo_almoxarifado, :p_codigo_almoxarifado)
                    AND trunc(s.data) <= :p_data_base
                    AND c.utiliza_baixa_solicit_compra = 1
                    AND s.aprovado in ('S','P')
                    AND s.id_item_compra is null
                 UNION ALL
                 SELECT DISTINCT s.codigo_empresa, s.numero_solicitacao, s.ano_solicitacao, s.data,
                        0 as quantidade_sem_baixar, s.quantidade as quantidade_baixada
                   FROM zavra_mat.solicitacao_compra s, zavra_mat.estoque e, zavra_mat.material m, zavra.config_zavra c
                  WHERE s.codigo_material = :p_codigo_material
                    AND e.codigo_material = m.codigo_material(+)
                    AND m.codigo_material = s.codigo_material
                    AND s.codigo_empresa = DECODE(:p_codigo_empresa,0,s.codigo_empresa,:p_codigo_empresa)
                    AND s.codigo_almoxarifado = DECODE(:p_codigo_almoxarifado,0,s.codigo_almoxarifado,:p_codigo_almoxarifado)
                    AND s.data_baixa IS NOT NULL
                    AND trunc(s.data_baixa) <= :p_data_base
                    AND c.utiliza_baixa_solicit_compra = 1
                    AND s.aprovado in ('S','P')
                    AND s.id_item_compra is null) s
          GROUP BY s.codigo_empresa, s.numero_solicitacao, s.ano_solicitacao, s.data
     UNION ALL
         SELECT DISTINCT s.codigo_empresa, s.numero_solicitacao, s.ano_solicitacao, s.data, s.quantidade
           FROM zavra_mat.solicitacao_compra s, zavra.config_zavra c
          WHERE s.codigo_material = :p_codigo_material
            AND trunc(s.data) <= :p_data_base
            AND s.codigo_empresa = DECODE(:p_codigo_empresa,0,s.codigo_empresa,:p_codigo_empresa)
            AND s.codigo_almoxarifado = DECODE(:p_codigo_almoxarifado, 0, s.codigo_almoxarifado, :p_codigo_almoxarifado)
            AND NOT EXISTS (SELECT 1 FROM zavra_mat.ordem_compra o
                             WHERE o.ano_ordem_compra = s.ano_processo
                               AND o.numero_ordem_compra = s.numero_processo)
          AND NOT EXISTS (SELECT * FROM zavra_mat.solicitacao_compra 
                           WHERE s.ano_solicitacao = :p_ano_solicitacao 
                             AND s.numero_solicitacao = :p_numero_solicitacao)
            AND c.utiliza_baixa_solicit_compra = 0
            AND s.aprovado in ('S','P')
            AND s.id_item_compra is null
       )ORDER BY codigo_empresa, data, numero_solicitacao, ano_solicitacao
)SQL");

// Q_Verifica_Solicitacao: deletes the stored row of :numero_solicitacao/:ano_solicitacao (floats).
inline const QString kVerificaSolicitacao = QStringLiteral(R"SQL(DELETE /*PRG# 2075*/ FROM ZAVRA_MAT.Solicitacao_Compra
 WHERE Numero_Solicitacao = :numero_solicitacao
   AND Ano_Solicitacao = :ano_solicitacao)SQL");

// Recording: the cost object :codigo_objeto_custo must be an active one allowed for :codigo_conta_contabil (floats).
inline const QString kObjetoCustoDaConta = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ O.CODIGO_OBJETO_CUSTO "Objeto Custo", O.DESCRICAO "Descrição" FROM ZAVRA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 
   AND EXISTS (SELECT 1 FROM zavra_fis.conta_contabil_objeto_custo co WHERE co.codigo_objeto_custo = o.codigo_objeto_custo 
                  AND co.codigo_conta_contabil = :codigo_conta_contabil)
   AND O.codigo_objeto_custo = :codigo_objeto_custo
)SQL");

// Recording: :CODIGO_EMPENHO an active financial leaf account of :CODIGO_EMPRESA or its head office (floats).
inline const QString kContaValida = QStringLiteral(R"SQL( SELECT /*PRG #2073*/ E.CODIGO_EMPENHO 
   FROM ZAVRA_GER.EMPENHO E, ZAVRA_FIS.CONTA_CONTABIL CC 
  WHERE E.ATIVO                   = 1 
    AND E.TIPO_EMPENHO_FINANCEIRO = 1 
    AND E.CODIGO_EMPENHO = CC.CONTA 
    AND ((CC.CODIGO_EMPRESA = :CODIGO_EMPRESA) OR      
           (       CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA 
                                        FROM ZAVRA_FIS.FILIAL E  
                                       WHERE E.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))) 
       AND ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0       
    AND E.CODIGO_EMPENHO = :CODIGO_EMPENHO 
)SQL");

// Recording, stock lines: the account of the material's group; :codigo_material, :codigo_empresa (floats).
inline const QString kContaEstoque = QStringLiteral(R"SQL( SELECT /*PRG# 2073*/ cc.conta codigo_conta_contabil 
   FROM zavra.config_zavra c, 
        zavra_mat.grupo g, 
        zavra_mat.material m,  
        zavra_fis.conta_contabil cc 
  WHERE m.codigo_familia = g.codigo_familia 
    AND m.codigo_grupo   = g.codigo_grupo 
    AND g.conta_contabil = cc.codigo_conta_contabil 
    AND m.codigo_material = :codigo_material 
    AND c.utiliza_grupo_contas = 0 
 UNION ALL 
 SELECT /*PRG# 2073*/ cc.conta codigo_conta_contabil 
   FROM zavra.config_zavra c, 
        zavra_mat.grupo_conta_contabil gc, 
        zavra_mat.material m, 
        zavra_fis.conta_contabil cc 
  WHERE m.codigo_familia = gc.codigo_familia 
    AND m.codigo_grupo   = gc.codigo_grupo 
    AND gc.conta_estoque = cc.codigo_conta_contabil 
    AND m.codigo_material = :codigo_material 
    AND ( (gc.codigo_empresa = :codigo_empresa) OR (:codigo_empresa IN (SELECT codigo_empresa_filial  
                                                                         FROM zavra_fis.filial 
                                                                        WHERE codigo_empresa = gc.codigo_empresa 
                                                                      ) 
                                                 ) 
      ) 
  AND c.utiliza_grupo_contas = 1 
)SQL");

// Recording, stock lines: the warehouse's cost object; :codigo_almoxarifado (float).
inline const QString kObjetoCustoAlmoxarifado = QStringLiteral(R"SQL( SELECT /*PRG# 2073*/ codigo_objeto_custo 
  FROM zavra_mat.v_almoxarifado 
 WHERE codigo_almoxarifado = :codigo_almoxarifado 
)SQL");

// Recording with write-off: the stored row's warehouse (floats).
inline const QString kAtualizaAlmoxarifado = QStringLiteral(R"SQL(UPDATE /*PRG# 1599*/ ZAVRA_MAT.SOLICITACAO_COMPRA SET CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO
WHERE ANO_SOLICITACAO = :ANO_SOLICITACAO AND NUMERO_SOLICITACAO = :NUMERO_SOLICITACAO)SQL");

// Recording: the insert of a direct application line (with its service order).
inline const QString kInsereAplicacao = QStringLiteral(R"SQL( insert into /*PRG# 1599*/ ZAVRA_MAT.SOLICITACAO_COMPRA 
 (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_MATERIAL, CODIGO_OBJETO_CUSTO_ORCAMENTO, APROVADO, 
 DATA, QUANTIDADE, PREVISAO_ENTREGA, OBSERVACAO, CODIGO_FUNCIONARIO, CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA, USO_INTERNO, MARCA, TIPO, FORMA, PRIORIDADE, CODIGO_ALMOXARIFADO, SEQUENCIAL_ORDEM_SERVICO) 
 Values 
 (:ANO_SOLICITACAO, :NUMERO_SOLICITACAO, :CODIGO_EMPENHO, :CODIGO_OBJETO_CUSTO, :CODIGO_MATERIAL, :CODIGO_OBJETO_CUSTO_ORCAMENTO, :APROVADO, 
 :DATA, :QUANTIDADE, :PREVISAO_ENTREGA, :OBSERVACAO, :CODIGO_FUNCIONARIO, :CODIGO_UNIDADE_MEDIDA, :CODIGO_EMPRESA, :USO_INTERNO, :MARCA, :TIPO, :FORMA, :PRIORIDADE, :CODIGO_ALMOXARIFADO, :SEQUENCIAL_ORDEM_SERVICO) 
)SQL");

// Recording: the insert of a stock line (without the service order column).
inline const QString kInsereEstoque = QStringLiteral(R"SQL( insert into /*PRG# 1599*/ ZAVRA_MAT.SOLICITACAO_COMPRA 
 (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_MATERIAL, CODIGO_OBJETO_CUSTO_ORCAMENTO, APROVADO, 
 DATA, QUANTIDADE, PREVISAO_ENTREGA, OBSERVACAO, CODIGO_FUNCIONARIO, CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA, USO_INTERNO, MARCA, TIPO, FORMA, PRIORIDADE, CODIGO_ALMOXARIFADO) 
 Values 
 (:ANO_SOLICITACAO, :NUMERO_SOLICITACAO, :CODIGO_EMPENHO, :CODIGO_OBJETO_CUSTO, :CODIGO_MATERIAL, :CODIGO_OBJETO_CUSTO_ORCAMENTO, :APROVADO, 
 :DATA, :QUANTIDADE, :PREVISAO_ENTREGA, :OBSERVACAO, :CODIGO_FUNCIONARIO, :CODIGO_UNIDADE_MEDIDA, :CODIGO_EMPRESA, :USO_INTERNO, :MARCA, :TIPO, :FORMA, :PRIORIDADE, :CODIGO_ALMOXARIFADO) 
)SQL");

// The corpus file each constant was taken from, for the test that keeps them equal.
struct CorpusStatement { const char* file; const QString* text; };
// Holds twenty-eight entries, one for each plain statement constant declared above
// CorpusStatement, in the same order. Each entry stores a pointer rather than a copy, so it reads
// the very object the rules run. File names start with detalhe_, grava_ or principal_, except
// posicao_estoque.sql and solicitacoes_pendentes.sql. A new statement constant is reached through
// this table only if it is given an entry here. Templates with %NAME% tokens belong in
// kCorpusModelos instead, because their text differs from the filled corpus copy.
inline const CorpusStatement kCorpus[] = {
    {"detalhe_parametro.sql", &kParametro},
    {"detalhe_utiliza_lead_time.sql", &kUtilizaLeadTime},
    {"detalhe_lead_time.sql", &kLeadTime},
    {"detalhe_pesquisa_material.sql", &kPesquisaMaterial},
    {"detalhe_checagem.sql", &kChecagem},
    {"detalhe_checagem3.sql", &kChecagem3},
    {"detalhe_conta_contabil.sql", &kContaContabil},
    {"detalhe_contas_elegiveis.sql", &kContasElegiveis},
    {"detalhe_altera_empenho.sql", &kAlteraEmpenho},
    {"detalhe_empenho.sql", &kEmpenho},
    {"detalhe_empenho_ativo.sql", &kEmpenhoAtivo},
    {"detalhe_material_familia_grupo.sql", &kMaterialFamiliaGrupo},
    {"detalhe_objeto_custo.sql", &kObjetoCusto},
    {"detalhe_objeto_custo_ativo.sql", &kObjetoCustoAtivo},
    {"detalhe_ordem_servico.sql", &kOrdemServico},
    {"detalhe_pesquisa_empresa.sql", &kPesquisaEmpresa},
    {"detalhe_pesquisa_ordem_servico.sql", &kPesquisaOrdemServico},
    {"detalhe_pesquisa_objeto_custo.sql", &kPesquisaObjetoCusto},
    {"posicao_estoque.sql", &kPosicaoEstoque},
    {"solicitacoes_pendentes.sql", &kSolicitacoesPendentes},
    {"principal_verifica_solicitacao.sql", &kVerificaSolicitacao},
    {"grava_objeto_custo_conta.sql", &kObjetoCustoDaConta},
    {"grava_conta_valida.sql", &kContaValida},
    {"grava_conta_estoque.sql", &kContaEstoque},
    {"grava_objeto_custo_almoxarifado.sql", &kObjetoCustoAlmoxarifado},
    {"grava_atualiza_almoxarifado.sql", &kAtualizaAlmoxarifado},
    {"grava_insere_aplicacao.sql", &kInsereAplicacao},
    {"grava_insere_estoque.sql", &kInsereEstoque},
};

// Statements that carry codes in their text (the line's company, the material's group and family,
// the typed warehouse), as templates: DetalheRegras writes each %NAME% as a whole number.
// The warehouse exit check: %EMPRESA%, %ALMOXARIFADO%.
inline const QString kAlmoxarifadoModelo = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ CODIGO_ALMOXARIFADO, NOME FROM ZAVRA_MAT.V_ALMOXARIFADO
 WHERE CODIGO_EMPRESA = %EMPRESA%
   AND CODIGO_ALMOXARIFADO = %ALMOXARIFADO%)SQL");

// The warehouse search: %EMPRESA%.
inline const QString kPesquisaAlmoxarifadoModelo = QStringLiteral(R"SQL(SELECT /*PRG# 1599*/ CODIGO_ALMOXARIFADO "Código", NOME "Descrição" FROM ZAVRA_MAT.V_ALMOXARIFADO WHERE CODIGO_EMPRESA = %EMPRESA%)SQL");

// The commitment search, budget commitments (:WORDSEARCH bound by the search dialog).
inline const QString kPesquisaEmpenho = QStringLiteral(R"SQL(SELECT X.* 
  FROM ( 
        SELECT S.* 
          FROM ( 
                SELECT DESCRICAO "DESCRIÇÃO", CODIGO_EMPENHO "CÓDIGO" FROM ZAVRA_GER.EMPENHO 
                 WHERE DESCRICAO LIKE :WORDSEARCH AND ATIVO = 1 AND TIPO_EMPENHO_FINANCEIRO = 1 
               )S 
 )x )SQL");

// The commitment search, unified chart: %EMPRESA%, %GRUPO%, %FAMILIA%.
inline const QString kPesquisaEmpenhoUnificadoModelo = QStringLiteral(R"SQL(SELECT X.* 
  FROM ( 
        SELECT S.* 
          FROM ( 
                SELECT DESCRICAO "DESCRIÇÃO", CODIGO_EMPENHO "CÓDIGO" FROM ZAVRA_GER.EMPENHO 
                 WHERE DESCRICAO LIKE :WORDSEARCH AND ATIVO = 1 AND TIPO_EMPENHO_FINANCEIRO = 1 
               )S 
               , ZAVRA_FIS.CONTA_CONTABIL CC
         WHERE S."CÓDIGO" = CC.CONTA
           AND ((CC.CODIGO_EMPRESA = %EMPRESA%) OR
                (CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA FROM ZAVRA_FIS.FILIAL E
                                     WHERE E.CODIGO_EMPRESA_FILIAL = %EMPRESA%)))
           AND ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0
       ) X
 WHERE NOT EXISTS (SELECT 1
                     FROM
                          (SELECT G.CODIGO_EMPENHO, E.DESCRICAO DESCRICAO_EMPENHO, G.CODIGO_GRUPO, G.CODIGO_FAMILIA
                             FROM ZAVRA_MAT.GRUPO_OBJETO_EMPENHO G, ZAVRA_GER.EMPENHO E, ZAVRA_GER.OBJETO_CUSTO O
                            WHERE G.CODIGO_EMPENHO = E.CODIGO_EMPENHO
                              AND G.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO (+)
                              AND G.CODIGO_GRUPO = %GRUPO%
                              AND G.CODIGO_FAMILIA = %FAMILIA%
                           UNION ALL
                           SELECT G.CODIGO_EMPENHO, E.DESCRICAO, G.CODIGO_GRUPO, G.CODIGO_FAMILIA
                             FROM ZAVRA_MAT.GRUPO G, ZAVRA_MAT.FAMILIA F, ZAVRA_GER.EMPENHO E
                            WHERE G.CODIGO_FAMILIA = F.CODIGO_FAMILIA
                              AND G.CODIGO_EMPENHO = E.CODIGO_EMPENHO
                              AND G.CODIGO_GRUPO = %GRUPO%
                              AND G.CODIGO_FAMILIA = %FAMILIA%) EX,
                          ZAVRA_FIS.CONTA_CONTABIL CC
                    WHERE EX.CODIGO_EMPENHO = CC.CONTA
                      AND ((CC.CODIGO_EMPRESA = %EMPRESA%) OR
                           (CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA FROM ZAVRA_FIS.FILIAL E
                                                WHERE E.CODIGO_EMPRESA_FILIAL = %EMPRESA%)))
                      AND ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0)
UNION ALL
SELECT X2.*
  FROM (SELECT EX.DESCRICAO_EMPENHO, EX.CODIGO_EMPENHO
          FROM
               (SELECT G.CODIGO_EMPENHO, E.DESCRICAO DESCRICAO_EMPENHO, G.CODIGO_GRUPO, G.CODIGO_FAMILIA
                  FROM ZAVRA_MAT.GRUPO_OBJETO_EMPENHO G, ZAVRA_GER.EMPENHO E, ZAVRA_GER.OBJETO_CUSTO O
                 WHERE G.CODIGO_EMPENHO = E.CODIGO_EMPENHO
                   AND G.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO (+)
                   AND G.CODIGO_GRUPO = %GRUPO%
                   AND G.CODIGO_FAMILIA = %FAMILIA%
                UNION ALL
                SELECT G.CODIGO_EMPENHO, E.DESCRICAO, G.CODIGO_GRUPO, G.CODIGO_FAMILIA
                  FROM ZAVRA_MAT.GRUPO G, ZAVRA_MAT.FAMILIA F, ZAVRA_GER.EMPENHO E
                 WHERE G.CODIGO_FAMILIA = F.CODIGO_FAMILIA
                   AND G.CODIGO_EMPENHO = E.CODIGO_EMPENHO
                   AND G.CODIGO_GRUPO = %GRUPO%
                   AND G.CODIGO_FAMILIA = %FAMILIA%) EX
       ) X2,
       ZAVRA_FIS.CONTA_CONTABIL CC
 WHERE X2.CODIGO_EMPENHO = CC.CONTA
   AND ((CC.CODIGO_EMPRESA = %EMPRESA%) OR
        (CODIGO_EMPRESA IN (SELECT E.CODIGO_EMPRESA FROM ZAVRA_FIS.FILIAL E
                             WHERE E.CODIGO_EMPRESA_FILIAL = %EMPRESA%)))
   AND ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0)SQL");

// The templates filled with the values of the corpus copies, for the test that keeps them equal.
struct CorpusModelo { const char* file; const QString* text; const char* values; };
// Each values string lists NAME=number pairs separated by semicolons. A name's token appears in
// the template as %NAME%, so EMPRESA=1;ALMOXARIFADO=1 turns kAlmoxarifadoModelo into WHERE
// CODIGO_EMPRESA = 1 AND CODIGO_ALMOXARIFADO = 1. A token can occur many times: in the unified
// commitment template %EMPRESA% appears six times and %GRUPO% and %FAMILIA% four times each. The
// filled text matches the corpus copy only when every occurrence is replaced. kPesquisaEmpenho has
// an empty string because it has no tokens, and its :WORDSEARCH stays a bind placeholder, as it
// does in the unified template.
inline const CorpusModelo kCorpusModelos[] = {
    {"detalhe_almoxarifado.sql", &kAlmoxarifadoModelo, "EMPRESA=1;ALMOXARIFADO=1"},
    {"detalhe_pesquisa_almoxarifado.sql", &kPesquisaAlmoxarifadoModelo, "EMPRESA=1"},
    {"detalhe_pesquisa_empenho.sql", &kPesquisaEmpenho, ""},
    {"detalhe_pesquisa_empenho_unificado.sql", &kPesquisaEmpenhoUnificadoModelo, "EMPRESA=1;GRUPO=2;FAMILIA=3"},
};

} // namespace zavra::compras::sql
