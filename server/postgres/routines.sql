-- The server's routines, triggers and per-session objects on PostgreSQL. Run by the installer
-- (server/postgres/PostgresServer.cpp) after the tables exist, with the search path of a
-- session. @PGCRYPTO@ stands for the schema of the pgcrypto extension.
--
-- Routines that read tables are PL/pgSQL functions of one statement each over the ledger's and
-- the tables' indexes (a SQL function with a subquery is never inlined, and PL/pgSQL's cached
-- plans cost less per call); those that read only the session's settings are SQL functions the
-- planner inlines. Numbers are numeric (decimal), dates timestamps; "up to the date" is "before
-- the start of the next day". docs/server.md defines every routine.

-- ---- helpers -------------------------------------------------------------------------------

-- Raises an application or Oracle-style error from an expression.
CREATE FUNCTION "ZAVRA"."ERRO$"(mensagem text) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
  RAISE EXCEPTION USING MESSAGE = mensagem, ERRCODE = 'P0001';
END
$f$;

-- A code as the messages show it: whole numbers without decimals.
CREATE FUNCTION "ZAVRA"."CODIGO_TEXTO$"(codigo numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$
SELECT CASE WHEN codigo = pg_catalog.trunc(codigo) THEN pg_catalog.trunc(codigo)::text ELSE codigo::text END
$f$;

-- @LAST-DAY-BEGIN (zavra-db check adds this part to a server installed without it)
-- LAST_DAY of an Oracle date, as the data layer writes it (last_day(x::oracle.date)): the last
-- day of the month at the same time of day. orafce answers it through timestamptz, which depends
-- on the session's time zone, so its function is neither inlined nor folded to a constant and
-- keeps a statement from running in parallel: the analysis called it twice per material. This one
-- is plain timestamp arithmetic (as Oracle's DATE, no time zone): the planner folds a constant
-- argument and inlines the rest. Other argument types still go to orafce's.
CREATE FUNCTION "ZAVRA".last_day(d oracle.date) RETURNS oracle.date
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $f$
SELECT (pg_catalog.date_trunc('month', d::timestamp) + interval '1 month - 1 day' + (d::timestamp)::time)::oracle.date
$f$;
-- @LAST-DAY-END

-- ---- stock ledger ----------------------------------------------------------------------------

-- @NEWEST-BALANCES-BEGIN (zavra-db check adds this part to a server installed without it)
-- The newest ledger row of each material and warehouse, kept by the ledger's triggers whoever
-- writes the ledger; the compiled routines read it in one pass (the PL/pgSQL ones seek the ledger).
-- Not data of its own: a bulk load refills it with ULTIMO_SALDO_ESTOQUE$RECALCULA.
CREATE TABLE "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE" (
  "CODIGO_MATERIAL" numeric NOT NULL,
  "CODIGO_ALMOXARIFADO" numeric NOT NULL,
  "DATA_SALDO" oracle.date NOT NULL,
  "SALDO" numeric NOT NULL,
  "CUSTO_MEDIO" numeric NOT NULL,
  PRIMARY KEY ("CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO")
);

-- Reads the newest row of one material and warehouse again from the ledger.
CREATE FUNCTION "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE$RELE"(material numeric, almoxarifado numeric) RETURNS void
LANGUAGE plpgsql AS $f$
BEGIN
  DELETE FROM "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE" U
   WHERE U."CODIGO_MATERIAL" = material AND U."CODIGO_ALMOXARIFADO" = almoxarifado;
  INSERT INTO "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE" AS U
         ("CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "DATA_SALDO", "SALDO", "CUSTO_MEDIO")
  SELECT C."CODIGO_MATERIAL", C."CODIGO_ALMOXARIFADO", C."DATA_SALDO", C."SALDO", C."CUSTO_MEDIO"
    FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
   WHERE C."CODIGO_MATERIAL" = material AND C."CODIGO_ALMOXARIFADO" = almoxarifado
   ORDER BY C."DATA_SALDO" DESC LIMIT 1
  ON CONFLICT ("CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO") DO UPDATE
     SET "DATA_SALDO" = EXCLUDED."DATA_SALDO", "SALDO" = EXCLUDED."SALDO", "CUSTO_MEDIO" = EXCLUDED."CUSTO_MEDIO"
   WHERE U."DATA_SALDO" <= EXCLUDED."DATA_SALDO";
END
$f$;

-- A new row replaces the pair's newest when it is not older (an upsert, so two writers of one
-- pair wait for each other); a row deleted or changed makes both its pairs read again.
CREATE FUNCTION "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE$"() RETURNS trigger
LANGUAGE plpgsql AS $f$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE" AS U
           ("CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "DATA_SALDO", "SALDO", "CUSTO_MEDIO")
    VALUES (NEW."CODIGO_MATERIAL", NEW."CODIGO_ALMOXARIFADO", NEW."DATA_SALDO", NEW."SALDO", NEW."CUSTO_MEDIO")
    ON CONFLICT ("CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO") DO UPDATE
       SET "DATA_SALDO" = EXCLUDED."DATA_SALDO", "SALDO" = EXCLUDED."SALDO", "CUSTO_MEDIO" = EXCLUDED."CUSTO_MEDIO"
     WHERE U."DATA_SALDO" <= EXCLUDED."DATA_SALDO";
  ELSE
    PERFORM "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE$RELE"(OLD."CODIGO_MATERIAL", OLD."CODIGO_ALMOXARIFADO");
    IF TG_OP = 'UPDATE' AND (NEW."CODIGO_MATERIAL", NEW."CODIGO_ALMOXARIFADO")
                            IS DISTINCT FROM (OLD."CODIGO_MATERIAL", OLD."CODIGO_ALMOXARIFADO") THEN
      PERFORM "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE$RELE"(NEW."CODIGO_MATERIAL", NEW."CODIGO_ALMOXARIFADO");
    END IF;
  END IF;
  RETURN NULL;
END
$f$;
CREATE TRIGGER "CONTA_CORRENTE_ESTOQUE_SALDO" AFTER INSERT OR UPDATE OR DELETE ON "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE"
  FOR EACH ROW EXECUTE FUNCTION "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE$"();

-- Fills the table anew from the ledger (after a load with the triggers off).
CREATE FUNCTION "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE$RECALCULA"() RETURNS void
LANGUAGE plpgsql AS $f$
BEGIN
  DELETE FROM "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE";
  INSERT INTO "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE"
         ("CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "DATA_SALDO", "SALDO", "CUSTO_MEDIO")
  SELECT DISTINCT ON (C."CODIGO_MATERIAL", C."CODIGO_ALMOXARIFADO")
         C."CODIGO_MATERIAL", C."CODIGO_ALMOXARIFADO", C."DATA_SALDO", C."SALDO", C."CUSTO_MEDIO"
    FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
   ORDER BY C."CODIGO_MATERIAL", C."CODIGO_ALMOXARIFADO", C."DATA_SALDO" DESC;
  ANALYZE "ZAVRA_MAT"."ULTIMO_SALDO_ESTOQUE";
END
$f$;
-- @NEWEST-BALANCES-END

CREATE FUNCTION "ZAVRA_MAT"."ESTOQUE_ATUAL"(material numeric, data timestamp, empresa numeric) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR data IS NULL OR empresa IS NULL THEN NULL ELSE
  coalesce((SELECT sum(B."SALDO")
              FROM (SELECT DISTINCT ON (C."CODIGO_ALMOXARIFADO") C."CODIGO_ALMOXARIFADO", C."SALDO"
                      FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
                     WHERE C."CODIGO_MATERIAL" = material
                       AND C."DATA_SALDO" < pg_catalog.date_trunc('day', data) + interval '1 day'
                     ORDER BY C."CODIGO_ALMOXARIFADO" DESC, C."DATA_SALDO" DESC) B
              JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = B."CODIGO_ALMOXARIFADO"
             WHERE empresa = 0 OR A."CODIGO_EMPRESA" = empresa), 0) END;
END
$f$;

CREATE FUNCTION "ZAVRA_MAT"."ESTOQUE_ATUAL_ALMOXARIFADO"(material numeric, almoxarifado numeric, data timestamp)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR almoxarifado IS NULL OR data IS NULL THEN NULL
            WHEN almoxarifado = 0 THEN "ZAVRA_MAT"."ESTOQUE_ATUAL"(material, data, 0)
            ELSE coalesce((SELECT C."SALDO" FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
                            WHERE C."CODIGO_MATERIAL" = material AND C."CODIGO_ALMOXARIFADO" = almoxarifado
                              AND C."DATA_SALDO" < pg_catalog.date_trunc('day', data) + interval '1 day'
                            ORDER BY C."DATA_SALDO" DESC LIMIT 1), 0) END;
END
$f$;

CREATE FUNCTION "ZAVRA_MAT"."CONSUMO_ACUMULADO"(almoxarifado numeric, material numeric, data timestamp, tipo text)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN almoxarifado IS NULL OR material IS NULL OR data IS NULL OR tipo IS NULL OR tipo = '' THEN NULL
            WHEN tipo NOT IN ('AT', 'AN') THEN
              "ZAVRA"."ERRO$"('ORA-20001: CONSUMO_ACUMULADO: tipo ''' || tipo || ''' inválido (use ''AT'' ou ''AN'')')
            ELSE coalesce((SELECT sum(C."QUANTIDADE_SAIDA") FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
                            WHERE C."CODIGO_MATERIAL" = material
                              AND (almoxarifado = 0 OR C."CODIGO_ALMOXARIFADO" = almoxarifado)
                              AND C."DATA_SALDO" >= CASE tipo WHEN 'AT' THEN pg_catalog.date_trunc('month', data)
                                                   ELSE pg_catalog.date_trunc('month', data) - interval '1 month' END
                              AND C."DATA_SALDO" < CASE tipo WHEN 'AT' THEN pg_catalog.date_trunc('day', data) + interval '1 day'
                                                   ELSE pg_catalog.date_trunc('month', data) END), 0) END;
END
$f$;

-- Receipts and exits of a period [de, ate] (whole days) in a company's warehouses (0: all).
CREATE FUNCTION "ZAVRA_MAT"."SAIDAS"(material numeric, de timestamp, ate timestamp, empresa numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR de IS NULL OR ate IS NULL OR empresa IS NULL THEN NULL ELSE
  coalesce((SELECT sum(C."QUANTIDADE_SAIDA")
              FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
              JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = C."CODIGO_ALMOXARIFADO"
             WHERE C."CODIGO_MATERIAL" = material
               AND C."DATA_SALDO" >= pg_catalog.date_trunc('day', de)
               AND C."DATA_SALDO" < pg_catalog.date_trunc('day', ate) + interval '1 day'
               AND (empresa = 0 OR A."CODIGO_EMPRESA" = empresa)), 0) END;
END
$f$;

CREATE FUNCTION "ZAVRA_MAT"."ENTRADAS"(material numeric, de timestamp, ate timestamp, empresa numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR de IS NULL OR ate IS NULL OR empresa IS NULL THEN NULL ELSE
  coalesce((SELECT sum(C."QUANTIDADE_ENTRADA")
              FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
              JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = C."CODIGO_ALMOXARIFADO"
             WHERE C."CODIGO_MATERIAL" = material
               AND C."DATA_SALDO" >= pg_catalog.date_trunc('day', de)
               AND C."DATA_SALDO" < pg_catalog.date_trunc('day', ate) + interval '1 day'
               AND (empresa = 0 OR A."CODIGO_EMPRESA" = empresa)), 0) END;
END
$f$;

-- The consumption of the period: the same figure as SAIDAS (the statement repeated: a call from
-- one routine to another costs as much as the statement).
CREATE FUNCTION "ZAVRA_MAT"."CONSUMO_MEDIO_PERIODO"(material numeric, de timestamp, ate timestamp, empresa numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR de IS NULL OR ate IS NULL OR empresa IS NULL THEN NULL ELSE
  coalesce((SELECT sum(C."QUANTIDADE_SAIDA")
              FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
              JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = C."CODIGO_ALMOXARIFADO"
             WHERE C."CODIGO_MATERIAL" = material
               AND C."DATA_SALDO" >= pg_catalog.date_trunc('day', de)
               AND C."DATA_SALDO" < pg_catalog.date_trunc('day', ate) + interval '1 day'
               AND (empresa = 0 OR A."CODIGO_EMPRESA" = empresa)), 0) END;
END
$f$;

-- Weekly average over the 13 weeks (91 days) ending on the date, every warehouse.
CREATE FUNCTION "ZAVRA_MAT"."CONSUMO_MEDIO"(material numeric, data timestamp)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR data IS NULL THEN NULL ELSE
  coalesce((SELECT sum(C."QUANTIDADE_SAIDA")
              FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
              JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = C."CODIGO_ALMOXARIFADO"
             WHERE C."CODIGO_MATERIAL" = material
               AND C."DATA_SALDO" >= pg_catalog.date_trunc('day', data) - interval '90 days'
               AND C."DATA_SALDO" < pg_catalog.date_trunc('day', data) + interval '1 day'), 0) / 13 END;
END
$f$;

CREATE FUNCTION "ZAVRA_MAT"."CONSUMO_MEDIO_PERIODO_MES"(material numeric, de timestamp, ate timestamp, meses numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR de IS NULL OR ate IS NULL OR meses IS NULL OR meses <= 0 THEN NULL ELSE
  coalesce((SELECT sum(C."QUANTIDADE_SAIDA")
              FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
              JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = C."CODIGO_ALMOXARIFADO"
             WHERE C."CODIGO_MATERIAL" = material
               AND C."DATA_SALDO" >= pg_catalog.date_trunc('day', de)
               AND C."DATA_SALDO" < pg_catalog.date_trunc('day', ate) + interval '1 day'), 0) / meses END;
END
$f$;

-- Monthly average of the date's month so far and the two months before.
CREATE FUNCTION "ZAVRA_MAT"."PKG_SOLICITACAO_COMPRA__CONSUMO_MEDIO_TRIMESTRE"(material numeric, data timestamp, empresa numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR data IS NULL OR empresa IS NULL THEN NULL ELSE
  coalesce((SELECT sum(C."QUANTIDADE_SAIDA")
              FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
              JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = C."CODIGO_ALMOXARIFADO"
             WHERE C."CODIGO_MATERIAL" = material
               AND C."DATA_SALDO" >= pg_catalog.date_trunc('month', data) - interval '2 months'
               AND C."DATA_SALDO" < pg_catalog.date_trunc('day', data) + interval '1 day'
               AND (empresa = 0 OR A."CODIGO_EMPRESA" = empresa)), 0) / 3 END;
END
$f$;

-- Weighted average unit cost over each warehouse's newest row up to the date; with no positive
-- balance, the cost of the newest of those rows (the lowest warehouse code among rows of one day).
CREATE FUNCTION "ZAVRA_MAT"."CUSTO_MEDIO"(material numeric, data timestamp, empresa numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR data IS NULL OR empresa IS NULL THEN NULL ELSE
  (SELECT CASE WHEN sum(B.saldo) FILTER (WHERE B.saldo > 0) > 0
               THEN sum(B.saldo * B.custo) FILTER (WHERE B.saldo > 0) / sum(B.saldo) FILTER (WHERE B.saldo > 0)
               ELSE coalesce((array_agg(B.custo ORDER BY B.dia DESC, B.almoxarifado))[1], 0) END
     FROM (SELECT DISTINCT ON (C."CODIGO_ALMOXARIFADO") C."CODIGO_ALMOXARIFADO" AS almoxarifado, C."SALDO" AS saldo,
                  C."CUSTO_MEDIO" AS custo, C."DATA_SALDO" AS dia
             FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
             JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = C."CODIGO_ALMOXARIFADO"
            WHERE C."CODIGO_MATERIAL" = material
              AND C."DATA_SALDO" < pg_catalog.date_trunc('day', data) + interval '1 day'
              AND (empresa = 0 OR A."CODIGO_EMPRESA" = empresa)
            ORDER BY C."CODIGO_ALMOXARIFADO" DESC, C."DATA_SALDO" DESC) B) END;
END
$f$;

-- Unit price of the newest day with receipts up to the date in the company's warehouses.
CREATE FUNCTION "ZAVRA_MAT"."PKG_SOLICITACAO_COMPRA__VALOR_ULTIMA_COMPRA"(material numeric, data timestamp, empresa numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR data IS NULL OR empresa IS NULL THEN NULL ELSE
  coalesce((SELECT sum(C."VALOR_ENTRADA") / sum(C."QUANTIDADE_ENTRADA")
              FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" C
              JOIN "ZAVRA_MAT"."ALMOXARIFADO" A ON A."CODIGO_ALMOXARIFADO" = C."CODIGO_ALMOXARIFADO"
             WHERE C."CODIGO_MATERIAL" = material AND C."QUANTIDADE_ENTRADA" > 0
               AND (empresa = 0 OR A."CODIGO_EMPRESA" = empresa)
               AND C."DATA_SALDO" = (SELECT max(D."DATA_SALDO")
                                       FROM "ZAVRA_MAT"."CONTA_CORRENTE_ESTOQUE" D
                                       JOIN "ZAVRA_MAT"."ALMOXARIFADO" E ON E."CODIGO_ALMOXARIFADO" = D."CODIGO_ALMOXARIFADO"
                                      WHERE D."CODIGO_MATERIAL" = material AND D."QUANTIDADE_ENTRADA" > 0
                                        AND D."DATA_SALDO" < pg_catalog.date_trunc('day', data) + interval '1 day'
                                        AND (empresa = 0 OR E."CODIGO_EMPRESA" = empresa))), 0) END;
END
$f$;

-- ---- purchasing ------------------------------------------------------------------------------

CREATE FUNCTION "ZAVRA_MAT"."PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE"(material numeric, empresa numeric DEFAULT 0)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR empresa IS NULL THEN NULL ELSE
  coalesce((SELECT sum(GREATEST(I."QUANTIDADE" - coalesce(I."QUANTIDADE_RECEBIDA", 0), 0))
              FROM "ZAVRA_MAT"."ITEM_ORDEM_COMPRA" I
              JOIN "ZAVRA_MAT"."ORDEM_COMPRA" O ON O."ANO_ORDEM_COMPRA" = I."ANO_ORDEM_COMPRA"
                                               AND O."NUMERO_ORDEM_COMPRA" = I."NUMERO_ORDEM_COMPRA"
             WHERE I."CODIGO_MATERIAL" = material AND O."SITUACAO" = 'A'
               AND (empresa = 0 OR O."CODIGO_EMPRESA" = empresa)), 0) END;
END
$f$;

CREATE FUNCTION "ZAVRA_MAT"."PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO"(material numeric, almoxarifado numeric,
    empresa numeric, data timestamp, ano numeric, numero numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN material IS NULL OR almoxarifado IS NULL OR empresa IS NULL OR data IS NULL OR ano IS NULL
                 OR numero IS NULL THEN NULL ELSE
  coalesce((SELECT sum(GREATEST(S."QUANTIDADE"
                                - CASE WHEN S."DATA_BAIXA" < pg_catalog.date_trunc('day', data) + interval '1 day'
                                       THEN coalesce(S."QUANTIDADE_BAIXADA", S."QUANTIDADE") ELSE 0 END, 0))
              FROM "ZAVRA_MAT"."SOLICITACAO_COMPRA" S
             WHERE S."CODIGO_MATERIAL" = material
               AND S."DATA" < pg_catalog.date_trunc('day', data) + interval '1 day'
               AND S."APROVADO" IN ('S', 'P') AND S."ID_ITEM_COMPRA" IS NULL
               AND (almoxarifado = 0 OR S."CODIGO_ALMOXARIFADO" = almoxarifado)
               AND (empresa = 0 OR S."CODIGO_EMPRESA" = empresa)
               AND NOT (S."ANO_SOLICITACAO" = ano AND S."NUMERO_SOLICITACAO" = numero)), 0) END;
END
$f$;

-- ---- accounts --------------------------------------------------------------------------------

CREATE FUNCTION "ZAVRA_FIS"."PKG_CONTA_CONTABIL__POSSUI_FILHOS"(conta numeric)
RETURNS numeric LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN EXISTS (SELECT 1 FROM "ZAVRA_FIS"."CONTA_CONTABIL" C WHERE C."CODIGO_CONTA_PAI" = conta) THEN 1 ELSE 0 END;
END
$f$;

-- ---- the session -----------------------------------------------------------------------------
-- Company, roles enabled and language settings are settings of the session (zavra.*); the
-- session's rows of ZAVRA_SESSION and INCONSISTENCIA_CONTABILIZACAO are those of its backend.

CREATE FUNCTION "ZAVRA"."PKG_ZAVRA__GET_EMPRESA"() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $f$
SELECT coalesce(nullif(current_setting('zavra.empresa', true), ''), '0')::numeric
$f$;

CREATE FUNCTION "ZAVRA"."PERMISSAO_EMPRESA"(empresa numeric) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN EXISTS (SELECT 1 FROM "ZAVRA"."USUARIO_EMPRESA" U
                          WHERE U."USUARIO" = upper(session_user) AND U."CODIGO_EMPRESA" = empresa) THEN 1 ELSE 0 END;
END
$f$;

CREATE FUNCTION "ZAVRA"."PKG_ZAVRA__SET_EMPRESA"(empresa numeric) RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $f$
BEGIN
  IF empresa IS NOT NULL AND empresa <> 0 THEN
    IF NOT EXISTS (SELECT 1 FROM "ZAVRA_FIS"."EMPRESA" E WHERE E."CODIGO_EMPRESA" = empresa) THEN
      RAISE EXCEPTION USING ERRCODE = 'P0001',
        MESSAGE = 'ORA-20002: Empresa ' || "ZAVRA"."CODIGO_TEXTO$"(empresa) || ' não cadastrada.';
    END IF;
    IF "ZAVRA"."PERMISSAO_EMPRESA"(empresa) = 0 THEN
      RAISE EXCEPTION USING ERRCODE = 'P0001',
        MESSAGE = 'ORA-20003: O usuário ' || upper(session_user) || ' não tem permissão para acessar a empresa '
                  || "ZAVRA"."CODIGO_TEXTO$"(empresa) || '.';
    END IF;
  END IF;
  PERFORM set_config('zavra.empresa', coalesce(empresa, 0)::text, false);
  RETURN NULL;
END
$f$;

CREATE FUNCTION "ZAVRA"."PKG_ZAVRA__VERIFICA_PERMISSAO"(acao text, tela text) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN acao IS NULL OR acao = '' OR tela IS NULL OR tela = '' THEN 0
            WHEN EXISTS (SELECT 1 FROM "ZAVRA"."PERMISSAO_USUARIO" P
                          WHERE P."USUARIO" = upper(session_user)
                            AND (upper(P."NOME_TELA") = upper(tela) OR P."NOME_TELA" = '*')
                            AND (upper(P."ACAO") = upper(acao) OR P."ACAO" = '*')) THEN 1 ELSE 0 END;
END
$f$;

CREATE FUNCTION "ZAVRA"."SET_NLS_PARAMETERS"() RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $f$
BEGIN
  PERFORM set_config('zavra.nls_language', 'BRAZILIAN PORTUGUESE', false),
          set_config('zavra.nls_territory', 'BRAZIL', false),
          set_config('zavra.nls_date_format', 'DD/MM/YYYY', false),
          set_config('zavra.nls_numeric_characters', ',.', false),
          set_config('zavra.nls_sort', 'BINARY', false);
  RETURN NULL;
END
$f$;

CREATE FUNCTION "ZAVRA"."PKG_ZAVRA__NLS_PARAMETRO"(nome text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN nullif(CASE upper(nome)
                WHEN 'NLS_LANGUAGE' THEN current_setting('zavra.nls_language', true)
                WHEN 'NLS_TERRITORY' THEN current_setting('zavra.nls_territory', true)
                WHEN 'NLS_DATE_FORMAT' THEN current_setting('zavra.nls_date_format', true)
                WHEN 'NLS_NUMERIC_CHARACTERS' THEN current_setting('zavra.nls_numeric_characters', true)
                WHEN 'NLS_SORT' THEN current_setting('zavra.nls_sort', true) END, '');
END
$f$;

-- Enables a role when the password derives its stored PBKDF2-HMAC-SHA-256 hash. Runs as the
-- owner: the hashes are not readable by the buyers. The password is never part of a message.
CREATE FUNCTION "ZAVRA"."SET_ROLE"(papel text, senha text) RETURNS numeric
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  nome text := upper(coalesce(papel, ''));
  registro record;
  chave bytea;
  u bytea;
  t bit(256);
BEGIN
  SELECT P."SAL", P."HASH_SENHA", P."ITERACOES" INTO registro FROM "ZAVRA"."PAPEL" P WHERE P."NOME" = nome;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-01919: a função ''' || nome || ''' não existe';
  END IF;
  IF senha IS NULL OR senha = '' OR registro."ITERACOES" < 1 OR length(registro."HASH_SENHA") <> 64 THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
      MESSAGE = 'ORA-01979: senha ausente ou inválida para a função ''' || nome || '''';
  END IF;
  chave := convert_to(senha, 'UTF8');
  u := @PGCRYPTO@.hmac(decode(registro."SAL", 'hex') || '\x00000001'::bytea, chave, 'sha256');
  t := ('x' || encode(u, 'hex'))::bit(256);
  FOR i IN 2..registro."ITERACOES" LOOP
    u := @PGCRYPTO@.hmac(u, chave, 'sha256');
    t := t # ('x' || encode(u, 'hex'))::bit(256);
  END LOOP;
  IF t <> ('x' || lower(registro."HASH_SENHA"))::bit(256) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
      MESSAGE = 'ORA-01979: senha ausente ou inválida para a função ''' || nome || '''';
  END IF;
  IF NOT (nome = ANY (string_to_array(coalesce(current_setting('zavra.papeis', true), ''), ','))) THEN
    PERFORM set_config('zavra.papeis', concat_ws(',', nullif(current_setting('zavra.papeis', true), ''), nome), false);
  END IF;
  RETURN NULL;
END
$f$;

CREATE FUNCTION "ZAVRA"."PKG_ZAVRA__PAPEL_HABILITADO"(papel text) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $f$
BEGIN
RETURN CASE WHEN upper(papel) = ANY (string_to_array(coalesce(current_setting('zavra.papeis', true), ''), ','))
            THEN 1 ELSE 0 END;
END
$f$;

-- ---- messages --------------------------------------------------------------------------------

CREATE FUNCTION "ZAVRA"."PKG_ERRO__MENSAGEM_ERRO"(texto text) RETURNS text
LANGUAGE plpgsql STABLE AS $f$
DECLARE
  achado text[];
  codigo text;
  linha text;
  nome text;
  mensagem text;
  detalhe text;
BEGIN
  IF texto IS NULL THEN
    RETURN NULL;
  END IF;
  achado := regexp_match(texto, 'ORA-([0-9]{5})');
  IF achado IS NULL THEN
    RETURN texto;
  END IF;
  codigo := 'ORA-' || achado[1];
  linha := split_part(substr(texto, strpos(texto, codigo) + 9), E'\n', 1);
  IF left(linha, 1) = ':' THEN
    linha := substr(linha, 2);
  END IF;
  linha := btrim(linha, E' \t\r\n');
  IF achado[1]::int BETWEEN 20000 AND 20999 THEN
    RETURN CASE WHEN linha = '' THEN texto ELSE linha END;
  END IF;
  SELECT M."MENSAGEM", M."MENSAGEM_DETALHE" INTO mensagem, detalhe
    FROM "ZAVRA"."ERRO_MENSAGEM" M WHERE M."CODIGO_ERRO" = codigo;
  IF NOT FOUND THEN
    RETURN texto;
  END IF;
  nome := substring(linha from '"([^"]*)"');
  IF detalhe IS NOT NULL AND nome IS NOT NULL THEN
    IF strpos(detalhe, '%1') > 0 THEN
      RETURN overlay(detalhe placing nome from strpos(detalhe, '%1') for 2);
    END IF;
    RETURN detalhe;
  END IF;
  RETURN mensagem;
END
$f$;

-- ---- the on-line posting check ---------------------------------------------------------------
-- The problems of posting a request (empty when it posts).
CREATE FUNCTION "ZAVRA_FIS"."PROBLEMAS_CONTABILIZACAO$"(empresa numeric, conta numeric, objeto numeric)
RETURNS text[] LANGUAGE plpgsql STABLE AS $f$
DECLARE
  problemas text[] := '{}';
  id numeric;
  exige numeric;
  permitidos bigint;
  permitido boolean;
  ativo numeric;
  tem_objeto boolean := objeto IS NOT NULL AND objeto > 0;
BEGIN
  IF conta IS NOT NULL AND conta > 0 THEN
    IF (SELECT Z."PLANO_CONTAS_UNIFICADO" FROM "ZAVRA"."CONFIG_ZAVRA" Z LIMIT 1) = 1 THEN
      SELECT C."CODIGO_CONTA_CONTABIL", C."POSSUI_CENTRO_CUSTO" INTO id, exige
        FROM "ZAVRA_FIS"."CONTA_CONTABIL" C
       WHERE C."CONTA" = conta
         AND (C."CODIGO_EMPRESA" = empresa
              OR C."CODIGO_EMPRESA" IN (SELECT F."CODIGO_EMPRESA" FROM "ZAVRA_FIS"."FILIAL" F
                                         WHERE F."CODIGO_EMPRESA_FILIAL" = empresa))
       ORDER BY (C."CODIGO_EMPRESA" = empresa) DESC LIMIT 1;
      IF id IS NULL THEN
        problemas := problemas || ('Conta contábil ' || "ZAVRA"."CODIGO_TEXTO$"(conta) || ' não cadastrada para a empresa '
                                   || "ZAVRA"."CODIGO_TEXTO$"(coalesce(empresa, 0)) || '.');
      ELSE
        IF EXISTS (SELECT 1 FROM "ZAVRA_FIS"."CONTA_CONTABIL" C WHERE C."CODIGO_CONTA_PAI" = id) THEN
          problemas := problemas || ('Conta contábil ' || "ZAVRA"."CODIGO_TEXTO$"(conta)
                                     || ' não é analítica (possui contas filhas).');
        END IF;
        IF exige = 1 AND NOT tem_objeto THEN
          problemas := problemas || ('Conta contábil ' || "ZAVRA"."CODIGO_TEXTO$"(conta) || ' exige objeto de custo.');
        END IF;
        IF tem_objeto THEN
          SELECT count(*), bool_or(O."CODIGO_OBJETO_CUSTO" = objeto) INTO permitidos, permitido
            FROM "ZAVRA_FIS"."CONTA_CONTABIL_OBJETO_CUSTO" O WHERE O."CODIGO_CONTA_CONTABIL" = id;
          IF permitidos > 0 AND NOT permitido THEN
            problemas := problemas || ('Objeto de custo ' || "ZAVRA"."CODIGO_TEXTO$"(objeto)
                                       || ' não permitido para a conta contábil ' || "ZAVRA"."CODIGO_TEXTO$"(conta) || '.');
          END IF;
        END IF;
      END IF;
    ELSE
      SELECT E."ATIVO" INTO ativo FROM "ZAVRA_GER"."EMPENHO" E WHERE E."CODIGO_EMPENHO" = conta;
      IF NOT FOUND THEN
        problemas := problemas || ('Empenho ' || "ZAVRA"."CODIGO_TEXTO$"(conta) || ' não cadastrado.');
      ELSIF ativo IS DISTINCT FROM 1 THEN
        problemas := problemas || ('Empenho ' || "ZAVRA"."CODIGO_TEXTO$"(conta) || ' inativo.');
      END IF;
    END IF;
  END IF;
  IF tem_objeto THEN
    SELECT O."ATIVO" INTO ativo FROM "ZAVRA_GER"."OBJETO_CUSTO" O WHERE O."CODIGO_OBJETO_CUSTO" = objeto;
    IF NOT FOUND OR ativo IS DISTINCT FROM 1 THEN
      problemas := problemas || ('Objeto de custo ' || "ZAVRA"."CODIGO_TEXTO$"(objeto) || ' inexistente ou inativo.');
    END IF;
  END IF;
  RETURN problemas;
END
$f$;

-- What the last check found is kept in the session's temporary sequences: a failed check fails
-- its statement, and only a sequence's value outlives the statement's rollback (like the state
-- of an Oracle package). -9223372036854775808 stands for "none".
CREATE FUNCTION "ZAVRA_FIS"."GUARDA_PENDENCIA$"(ano numeric, numero numeric, empresa numeric, conta numeric,
    objeto numeric, data timestamp) RETURNS void
LANGUAGE plpgsql VOLATILE AS $f$
DECLARE
  nenhum constant bigint := -9223372036854775808;
BEGIN
  IF to_regclass('pg_temp."ZAVRA_CTB$ANO"') IS NULL THEN
    RETURN; -- a session the server did not prepare keeps nothing
  END IF;
  PERFORM setval('pg_temp."ZAVRA_CTB$ANO"', coalesce(ano::bigint, nenhum)),
          setval('pg_temp."ZAVRA_CTB$NUMERO"', coalesce(numero::bigint, nenhum)),
          setval('pg_temp."ZAVRA_CTB$EMPRESA"', coalesce(empresa::bigint, nenhum)),
          setval('pg_temp."ZAVRA_CTB$CONTA"', coalesce(conta::bigint, nenhum)),
          setval('pg_temp."ZAVRA_CTB$OBJETO"', coalesce(objeto::bigint, nenhum)),
          setval('pg_temp."ZAVRA_CTB$DATA"', coalesce(extract(epoch FROM data)::bigint, nenhum));
END
$f$;

CREATE FUNCTION "ZAVRA_FIS"."PKG_CTB_ONLINE__VERIFICA_SOLICITACAO"(ano numeric, numero numeric, empresa numeric,
    conta numeric, objeto numeric, data timestamp) RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $f$
DECLARE
  problemas text[] := "ZAVRA_FIS"."PROBLEMAS_CONTABILIZACAO$"(empresa, conta, objeto);
BEGIN
  IF cardinality(problemas) = 0 THEN
    PERFORM "ZAVRA_FIS"."GUARDA_PENDENCIA$"(NULL, NULL, NULL, NULL, NULL, NULL); -- each check replaces the last
    RETURN NULL;
  END IF;
  PERFORM "ZAVRA_FIS"."GUARDA_PENDENCIA$"(coalesce(ano, 0), coalesce(numero, 0), coalesce(empresa, 0), conta, objeto, data);
  RAISE EXCEPTION USING ERRCODE = 'P0001',
    MESSAGE = 'ORA-20100: CTB_ONLINE - contabilização on-line rejeitada: ' || array_to_string(problemas, ' ');
END
$f$;

CREATE FUNCTION "ZAVRA_FIS"."PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA"() RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $f$
DECLARE
  nenhum constant bigint := -9223372036854775808;
  ano bigint; numero bigint; empresa bigint; conta bigint; objeto bigint; segundos bigint;
  problema text;
BEGIN
  IF to_regclass('pg_temp."ZAVRA_CTB$ANO"') IS NULL THEN
    RETURN NULL;
  END IF;
  SELECT last_value INTO ano FROM pg_temp."ZAVRA_CTB$ANO";
  IF ano = nenhum THEN
    RETURN NULL;
  END IF;
  SELECT last_value INTO numero FROM pg_temp."ZAVRA_CTB$NUMERO";
  SELECT last_value INTO empresa FROM pg_temp."ZAVRA_CTB$EMPRESA";
  SELECT nullif(last_value, nenhum) INTO conta FROM pg_temp."ZAVRA_CTB$CONTA";
  SELECT nullif(last_value, nenhum) INTO objeto FROM pg_temp."ZAVRA_CTB$OBJETO";
  SELECT nullif(last_value, nenhum) INTO segundos FROM pg_temp."ZAVRA_CTB$DATA";
  FOREACH problema IN ARRAY "ZAVRA_FIS"."PROBLEMAS_CONTABILIZACAO$"(empresa, conta, objeto) LOOP
    INSERT INTO "ZAVRA_FIS"."INCONSISTENCIA_CONTABILIZACAO"
      ("CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO")
    VALUES (empresa, 'epoch'::timestamp + segundos * interval '1 second', numero, 'SOLICITAÇÃO DE COMPRA',
            ano || '/' || numero, problema);
  END LOOP;
  PERFORM "ZAVRA_FIS"."GUARDA_PENDENCIA$"(NULL, NULL, NULL, NULL, NULL, NULL);
  RETURN NULL;
END
$f$;

CREATE FUNCTION "ZAVRA_FIS"."PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA"() RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $f$
BEGIN
  PERFORM "ZAVRA_FIS"."GUARDA_PENDENCIA$"(NULL, NULL, NULL, NULL, NULL, NULL);
  DELETE FROM "ZAVRA_FIS"."INCONSISTENCIA_CONTABILIZACAO";
  RETURN NULL;
END
$f$;

CREATE FUNCTION "ZAVRA_MAT"."SOLICITACAO_COMPRA_CTB_ONLINE$"() RETURNS trigger
LANGUAGE plpgsql AS $f$
BEGIN
  IF (SELECT P."VALOR" FROM "ZAVRA"."PARAMETRO_SERVIDOR" P WHERE P."NOME" = 'CTB_ONLINE') = '1' THEN
    PERFORM "ZAVRA_FIS"."PKG_CTB_ONLINE__VERIFICA_SOLICITACAO"(NEW."ANO_SOLICITACAO", NEW."NUMERO_SOLICITACAO",
      NEW."CODIGO_EMPRESA", NEW."CODIGO_EMPENHO", NEW."CODIGO_OBJETO_CUSTO_ORCAMENTO", NEW."DATA");
  END IF;
  RETURN NEW;
END
$f$;

CREATE TRIGGER "SOLICITACAO_COMPRA_CTB_ONLINE_INS" BEFORE INSERT ON "ZAVRA_MAT"."SOLICITACAO_COMPRA"
  FOR EACH ROW EXECUTE FUNCTION "ZAVRA_MAT"."SOLICITACAO_COMPRA_CTB_ONLINE$"();
CREATE TRIGGER "SOLICITACAO_COMPRA_CTB_ONLINE_UPD"
  BEFORE UPDATE OF "CODIGO_EMPRESA", "CODIGO_EMPENHO", "CODIGO_OBJETO_CUSTO_ORCAMENTO" ON "ZAVRA_MAT"."SOLICITACAO_COMPRA"
  FOR EACH ROW EXECUTE FUNCTION "ZAVRA_MAT"."SOLICITACAO_COMPRA_CTB_ONLINE$"();

-- One-row configuration tables refuse a second row.
CREATE FUNCTION "ZAVRA"."UMA_LINHA$"() RETURNS trigger
LANGUAGE plpgsql AS $f$
DECLARE
  existe boolean;
BEGIN
  EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I.%I)', TG_TABLE_SCHEMA, TG_TABLE_NAME) INTO existe;
  IF existe THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
      MESSAGE = 'ORA-20004: a configuração ' || TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME || ' tem uma única linha';
  END IF;
  RETURN NEW;
END
$f$;
CREATE TRIGGER "CONFIG_ZAVRA_UMA_LINHA" BEFORE INSERT ON "ZAVRA"."CONFIG_ZAVRA"
  FOR EACH ROW EXECUTE FUNCTION "ZAVRA"."UMA_LINHA$"();
CREATE TRIGGER "PARAMETRO_MATERIAIS_UMA_LINHA" BEFORE INSERT ON "ZAVRA_MAT"."PARAMETRO_MATERIAIS"
  FOR EACH ROW EXECUTE FUNCTION "ZAVRA"."UMA_LINHA$"();

-- ---- per-session rows --------------------------------------------------------------------------
-- ZAVRA.ZAVRA_SESSION and ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO are views of the rows of the
-- session's own backend; inserting through them fills the backend's key.
CREATE TABLE "ZAVRA"."ZAVRA_SESSION_LINHAS" (
  "PID" integer NOT NULL DEFAULT pg_backend_pid(),
  "NAME" varchar, "C_VALUE" varchar, "N_VALUE" numeric);
CREATE INDEX "ZAVRA_SESSION_LINHAS_PID" ON "ZAVRA"."ZAVRA_SESSION_LINHAS" ("PID");
CREATE VIEW "ZAVRA"."ZAVRA_SESSION" WITH (security_barrier) AS
  SELECT "NAME", "C_VALUE", "N_VALUE" FROM "ZAVRA"."ZAVRA_SESSION_LINHAS" WHERE "PID" = pg_backend_pid();

CREATE TABLE "ZAVRA_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" (
  "PID" integer NOT NULL DEFAULT pg_backend_pid(),
  "CODIGO_EMPRESA" numeric, "DATA" oracle.date, "CHAVE" numeric,
  "ESPECIE" varchar CONSTRAINT "LEN$ESPECIE$60" CHECK (char_length("ESPECIE") <= 60),
  "DOCUMENTO" varchar CONSTRAINT "LEN$DOCUMENTO$60" CHECK (char_length("DOCUMENTO") <= 60),
  "DESCRICAO_ERRO" varchar CONSTRAINT "LEN$DESCRICAO_ERRO$4000" CHECK (char_length("DESCRICAO_ERRO") <= 4000));
CREATE INDEX "INCONSISTENCIA_CONTABILIZACAO_LINHAS_PID" ON "ZAVRA_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" ("PID");
CREATE VIEW "ZAVRA_FIS"."INCONSISTENCIA_CONTABILIZACAO" WITH (security_barrier) AS
  SELECT "CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"
    FROM "ZAVRA_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" WHERE "PID" = pg_backend_pid();

-- Deletes the per-session rows of backends that are gone (run as the owner: a session sees only
-- its own rows). The backends' process ids come from the statistics' list of backends (what
-- pg_stat_activity lists, without the view's joins, which a new session would plan first).
CREATE FUNCTION "ZAVRA"."LIMPA_SESSOES$"() RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DELETE FROM "ZAVRA"."ZAVRA_SESSION_LINHAS" L
 WHERE L."PID" NOT IN (SELECT pg_stat_get_backend_pid(b) FROM pg_stat_get_backend_idset() b
                        WHERE pg_stat_get_backend_pid(b) IS NOT NULL);
DELETE FROM "ZAVRA_FIS"."INCONSISTENCIA_CONTABILIZACAO_LINHAS" L
 WHERE L."PID" NOT IN (SELECT pg_stat_get_backend_pid(b) FROM pg_stat_get_backend_idset() b
                        WHERE pg_stat_get_backend_pid(b) IS NOT NULL);
$f$;

-- Prepares a new session: its company 0, no roles, no language settings, no rows left by an
-- earlier backend of the same process id or by any backend gone, and the sequences that keep the
-- posting check's findings.
CREATE FUNCTION "ZAVRA"."PREPARA_SESSAO"() RETURNS void
LANGUAGE plpgsql VOLATILE AS $f$
DECLARE
  nome text;
BEGIN
  PERFORM set_config('zavra.empresa', '0', false), set_config('zavra.papeis', '', false),
          set_config('zavra.nls_language', '', false), set_config('zavra.nls_territory', '', false),
          set_config('zavra.nls_date_format', '', false), set_config('zavra.nls_numeric_characters', '', false),
          set_config('zavra.nls_sort', '', false);
  DELETE FROM "ZAVRA"."ZAVRA_SESSION";
  DELETE FROM "ZAVRA_FIS"."INCONSISTENCIA_CONTABILIZACAO";
  PERFORM "ZAVRA"."LIMPA_SESSOES$"();
  FOREACH nome IN ARRAY ARRAY['ANO', 'NUMERO', 'EMPRESA', 'CONTA', 'OBJETO', 'DATA'] LOOP
    IF to_regclass(format('pg_temp.%I', 'ZAVRA_CTB$' || nome)) IS NULL THEN
      EXECUTE format('CREATE TEMP SEQUENCE %I MINVALUE -9223372036854775808', 'ZAVRA_CTB$' || nome);
    END IF;
  END LOOP;
  PERFORM "ZAVRA_FIS"."GUARDA_PENDENCIA$"(NULL, NULL, NULL, NULL, NULL, NULL);
END
$f$;

-- @CHANGE-COUNTER-BEGIN (zavra-db check adds this part to a server installed without it)
-- ---- the database's change counter ------------------------------------------------------------
-- Every statement that writes a table of the six schemas (the per-session rows aside) adds a row
-- to ALTERACAO_DADOS, through a statement-level trigger enabled ALWAYS (a load in replica mode
-- counts too). VERSAO_DADOS() is the sum of PESO a session sees: it grows with every change it
-- can see committed, and with its own, so a result read while it had one value is still the
-- tables' while it has that value. Writers only add rows and never wait for each other; every
-- 1000th row folds the rows before it into one per table of their sum (one writer at a time; a
-- writer that cannot fold in its snapshot leaves it to the next). Nobody but the owner writes the
-- table.
CREATE TABLE "ZAVRA"."ALTERACAO_DADOS" (
  "ID" bigint GENERATED ALWAYS AS IDENTITY,
  "PESO" bigint NOT NULL DEFAULT 1);
-- A first row, so that no count read in a snapshot taken after the counter was made is 0: a
-- snapshot older than the counter sees it empty, and a 0 tells a reader so.
INSERT INTO "ZAVRA"."ALTERACAO_DADOS" DEFAULT VALUES;

CREATE FUNCTION "ZAVRA"."VERSAO_DADOS"() RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
SELECT coalesce(sum("PESO"), 0)::bigint FROM "ZAVRA"."ALTERACAO_DADOS"
$f$;

-- @CHANGE-COUNTER-TABLES-BEGIN (zavra-db check adds this part to a counter made without it; the
-- counter's trigger function is defined here, before the triggers that call it)
-- Each row of the counter names the table whose statement added it (TABELA, its oid; NULL: a
-- change of a definition, or a row from before this column, which counts for every table), so a
-- reader may ask whether the tables it read moved: VERSAO_DADOS(tabelas) gives, for each table
-- asked, the sum of PESO of its rows and of the rows naming none. The fold keeps one row per table.
ALTER TABLE "ZAVRA"."ALTERACAO_DADOS" ADD COLUMN IF NOT EXISTS "TABELA" oid;

CREATE OR REPLACE FUNCTION "ZAVRA"."ALTERACAO_DADOS$"() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  n bigint;
BEGIN
  INSERT INTO "ZAVRA"."ALTERACAO_DADOS" ("TABELA") VALUES (TG_RELID) RETURNING "ID" INTO n;
  IF n % 1000 = 0 AND pg_try_advisory_xact_lock(hashtext('zavra-alteracao-dados')) THEN
    BEGIN
      WITH d AS (DELETE FROM "ZAVRA"."ALTERACAO_DADOS" WHERE "ID" < n RETURNING "TABELA", "PESO")
      INSERT INTO "ZAVRA"."ALTERACAO_DADOS" ("TABELA", "PESO") SELECT "TABELA", sum("PESO") FROM d GROUP BY "TABELA";
    EXCEPTION WHEN serialization_failure OR lock_not_available OR deadlock_detected THEN
      NULL;
    END;
  END IF;
  RETURN NULL;
END
$f$;

CREATE OR REPLACE FUNCTION "ZAVRA"."VERSAO_DADOS"(tabelas oid[]) RETURNS bigint[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
WITH s AS (SELECT "TABELA", sum("PESO") soma FROM "ZAVRA"."ALTERACAO_DADOS" GROUP BY "TABELA")
SELECT array_agg((coalesce((SELECT soma FROM s WHERE s."TABELA" = t.tabela), 0)
                  + coalesce((SELECT soma FROM s WHERE s."TABELA" IS NULL), 0))::bigint ORDER BY t.i)
  FROM unnest(tabelas) WITH ORDINALITY t(tabela, i)
$f$;
-- @CHANGE-COUNTER-TABLES-END

-- @CHANGE-COUNTER-INSTALL-BEGIN (zavra-db check puts it in place again when the tables it leaves out change)
-- The trigger on every table of the six schemas, enabled ALWAYS (again after a load that turned
-- the tables' triggers off and on), but the counter's own, the log of changed materials and the
-- per-session rows.
CREATE OR REPLACE FUNCTION "ZAVRA"."ALTERACAO_DADOS$INSTALA"() RETURNS void
LANGUAGE plpgsql AS $f$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT n.nspname, c.relname, g.tgenabled
             FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             LEFT JOIN pg_trigger g ON g.tgrelid = c.oid AND g.tgname = 'ALTERACAO_DADOS'
            WHERE c.relkind IN ('r', 'p')
              AND n.nspname IN ('ZAVRA', 'ZAVRA_MAT', 'ZAVRA_FIS', 'ZAVRA_GER', 'ZAVRA_RH', 'ZAVRA_MAN')
              AND (n.nspname, c.relname) NOT IN (('ZAVRA', 'ALTERACAO_DADOS'), ('ZAVRA', 'ALTERACAO_MATERIAIS'),
                                                 ('ZAVRA', 'ZAVRA_SESSION_LINHAS'),
                                                 ('ZAVRA_FIS', 'INCONSISTENCIA_CONTABILIZACAO_LINHAS'))
              AND g.tgenabled IS DISTINCT FROM 'A'
  LOOP
    IF t.tgenabled IS NULL THEN
      EXECUTE format('CREATE TRIGGER "ALTERACAO_DADOS" AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %I.%I'
                     ' FOR EACH STATEMENT EXECUTE FUNCTION "ZAVRA"."ALTERACAO_DADOS$"()', t.nspname, t.relname);
    END IF;
    EXECUTE format('ALTER TABLE %I.%I ENABLE ALWAYS TRIGGER "ALTERACAO_DADOS"', t.nspname, t.relname);
  END LOOP;
END
$f$;
-- @CHANGE-COUNTER-INSTALL-END
SELECT "ZAVRA"."ALTERACAO_DADOS$INSTALA"();
REVOKE ALL ON "ZAVRA"."ALTERACAO_DADOS" FROM PUBLIC;

-- A change of the definitions in the six schemas counts too (a session's temporary objects do
-- not), where the installer may watch them: an event trigger is a superuser's to make.
CREATE FUNCTION "ZAVRA"."ALTERACAO_DADOS$DDL"() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
  IF TG_EVENT = 'sql_drop' THEN
    IF NOT EXISTS (SELECT 1 FROM pg_event_trigger_dropped_objects() WHERE schema_name IN
                   ('ZAVRA', 'ZAVRA_MAT', 'ZAVRA_FIS', 'ZAVRA_GER', 'ZAVRA_RH', 'ZAVRA_MAN')) THEN
      RETURN;
    END IF;
  ELSIF NOT EXISTS (SELECT 1 FROM pg_event_trigger_ddl_commands() WHERE schema_name IN
                    ('ZAVRA', 'ZAVRA_MAT', 'ZAVRA_FIS', 'ZAVRA_GER', 'ZAVRA_RH', 'ZAVRA_MAN')) THEN
    RETURN;
  END IF;
  INSERT INTO "ZAVRA"."ALTERACAO_DADOS" DEFAULT VALUES;
EXCEPTION WHEN undefined_table THEN -- the counter itself dropped
  NULL;
END
$f$;
DO $$ BEGIN
  IF (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)
     AND NOT EXISTS (SELECT 1 FROM pg_event_trigger WHERE evtname = 'ZAVRA_ALTERACAO_DADOS') THEN
    CREATE EVENT TRIGGER "ZAVRA_ALTERACAO_DADOS" ON ddl_command_end
      EXECUTE FUNCTION "ZAVRA"."ALTERACAO_DADOS$DDL"();
    CREATE EVENT TRIGGER "ZAVRA_ALTERACAO_DADOS_DROP" ON sql_drop
      EXECUTE FUNCTION "ZAVRA"."ALTERACAO_DADOS$DDL"();
  END IF;
END $$;
-- @CHANGE-COUNTER-END

-- @MATERIAL-LOG-BEGIN (zavra-db check adds this part to a server installed without it)
-- ---- the materials each write of the ledger and the newest balances changed --------------------
-- Every statement that writes CONTA_CORRENTE_ESTOQUE or ULTIMO_SALDO_ESTOQUE adds a row naming the
-- materials it changed (NULL: every material, for a truncation or more than 5000 rows), by
-- statement-level triggers, one per event as the counter's trigger fires (enabled ALWAYS like it),
-- with the writing transaction's id.
-- A reader that kept a table as one snapshot saw it asks MATERIAIS_ALTERADOS for the rows the
-- writers added since: the statements whose transaction that snapshot did not see committed. Where
-- there are as many as the counter's count of the table moved, they are every change since, and
-- the reader reads those materials' rows again instead of the whole table; else (a load with the
-- triggers off, a definition changed, rows pruned) it reads the table. Rows older than an hour go
-- with every 1000th row. Nobody but the owner writes or reads the table.
CREATE TABLE "ZAVRA"."ALTERACAO_MATERIAIS" (
  "ID" bigint GENERATED ALWAYS AS IDENTITY,
  "TABELA" oid NOT NULL,
  "XID" xid8 NOT NULL DEFAULT pg_current_xact_id(),
  "QUANDO" timestamptz NOT NULL DEFAULT now(),
  "MATERIAIS" numeric[]);
CREATE INDEX "ALTERACAO_MATERIAIS_XID" ON "ZAVRA"."ALTERACAO_MATERIAIS" ("TABELA", "XID");

CREATE FUNCTION "ZAVRA"."ALTERACAO_MATERIAIS$"() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
  materiais numeric[];
  n bigint;
BEGIN
  -- a statement of more than 5000 rows (a load) names no material, as a truncation: every one
  IF TG_OP = 'INSERT' THEN
    SELECT CASE WHEN count(*) <= 5000 THEN coalesce(array_agg(DISTINCT "CODIGO_MATERIAL"), '{}') END
      INTO materiais FROM novas;
  ELSIF TG_OP = 'UPDATE' THEN
    SELECT CASE WHEN count(*) <= 10000 THEN coalesce(array_agg(DISTINCT m), '{}') END INTO materiais
      FROM (SELECT "CODIGO_MATERIAL" FROM antigas UNION ALL SELECT "CODIGO_MATERIAL" FROM novas) r(m);
  ELSIF TG_OP = 'DELETE' THEN
    SELECT CASE WHEN count(*) <= 5000 THEN coalesce(array_agg(DISTINCT "CODIGO_MATERIAL"), '{}') END
      INTO materiais FROM antigas;
  END IF;
  INSERT INTO "ZAVRA"."ALTERACAO_MATERIAIS" ("TABELA", "MATERIAIS") VALUES (TG_RELID, materiais) RETURNING "ID" INTO n;
  IF n % 1000 = 0 AND pg_try_advisory_xact_lock(hashtext('zavra-alteracao-materiais')) THEN
    BEGIN -- (a writer whose snapshot cannot delete them leaves it to the next)
      DELETE FROM "ZAVRA"."ALTERACAO_MATERIAIS" WHERE "QUANDO" < now() - interval '1 hour';
    EXCEPTION WHEN serialization_failure OR lock_not_available OR deadlock_detected THEN
      NULL;
    END;
  END IF;
  RETURN NULL;
END
$f$;

-- The triggers on both tables, enabled ALWAYS (again after a load that turned the tables'
-- triggers off and on, or once the newest balances are made again).
CREATE FUNCTION "ZAVRA"."ALTERACAO_MATERIAIS$INSTALA"() RETURNS void
LANGUAGE plpgsql AS $f$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['CONTA_CORRENTE_ESTOQUE', 'ULTIMO_SALDO_ESTOQUE'] LOOP
    CONTINUE WHEN to_regclass(format('"ZAVRA_MAT".%I', t)) IS NULL;
    EXECUTE format('CREATE OR REPLACE TRIGGER "ALTERACAO_MATERIAIS_INS" AFTER INSERT ON "ZAVRA_MAT".%I'
                   ' REFERENCING NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION "ZAVRA"."ALTERACAO_MATERIAIS$"()', t);
    EXECUTE format('CREATE OR REPLACE TRIGGER "ALTERACAO_MATERIAIS_UPD" AFTER UPDATE ON "ZAVRA_MAT".%I'
                   ' REFERENCING OLD TABLE AS antigas NEW TABLE AS novas FOR EACH STATEMENT'
                   ' EXECUTE FUNCTION "ZAVRA"."ALTERACAO_MATERIAIS$"()', t);
    EXECUTE format('CREATE OR REPLACE TRIGGER "ALTERACAO_MATERIAIS_DEL" AFTER DELETE ON "ZAVRA_MAT".%I'
                   ' REFERENCING OLD TABLE AS antigas FOR EACH STATEMENT EXECUTE FUNCTION "ZAVRA"."ALTERACAO_MATERIAIS$"()', t);
    EXECUTE format('CREATE OR REPLACE TRIGGER "ALTERACAO_MATERIAIS_TRUNC" AFTER TRUNCATE ON "ZAVRA_MAT".%I'
                   ' FOR EACH STATEMENT EXECUTE FUNCTION "ZAVRA"."ALTERACAO_MATERIAIS$"()', t);
    EXECUTE format('ALTER TABLE "ZAVRA_MAT".%I ENABLE ALWAYS TRIGGER "ALTERACAO_MATERIAIS_INS",'
                   ' ENABLE ALWAYS TRIGGER "ALTERACAO_MATERIAIS_UPD", ENABLE ALWAYS TRIGGER "ALTERACAO_MATERIAIS_DEL",'
                   ' ENABLE ALWAYS TRIGGER "ALTERACAO_MATERIAIS_TRUNC"', t);
  END LOOP;
END
$f$;
SELECT "ZAVRA"."ALTERACAO_MATERIAIS$INSTALA"();

-- The writes of `tabela` whose transaction the snapshot `visto` (pg_current_snapshot() as text)
-- did not see committed, as this statement sees them: how many statements, whether one truncated
-- the table, and the materials they changed.
CREATE FUNCTION "ZAVRA"."MATERIAIS_ALTERADOS"(tabela oid, visto text,
    OUT escritas bigint, OUT tudo boolean, OUT materiais numeric[])
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
WITH novas AS (SELECT "MATERIAIS" FROM "ZAVRA"."ALTERACAO_MATERIAIS"
                WHERE "TABELA" = tabela AND "XID" >= pg_snapshot_xmin(visto::pg_snapshot)
                  AND NOT pg_visible_in_snapshot("XID", visto::pg_snapshot))
SELECT (SELECT count(*) FROM novas), coalesce((SELECT bool_or("MATERIAIS" IS NULL) FROM novas), false),
       (SELECT coalesce(array_agg(DISTINCT m ORDER BY m), '{}') FROM novas, unnest("MATERIAIS") m)
$f$;
REVOKE ALL ON "ZAVRA"."ALTERACAO_MATERIAIS" FROM PUBLIC;
-- @MATERIAL-LOG-END
