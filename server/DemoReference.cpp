// The demo's reference rows: companies, logos, cost objects, warehouses, units, identifications,
// families and groups, the chart of accounts, commitments, employees and their rights, service
// orders, configuration.
#include "server/CalendarDay.h"
#include "server/DemoRandom.h"
#include "server/DemoWriter.h"

#include <cstdio>

namespace zavra::server::demo {

namespace {

// A small Windows bitmap (24 bits): a colour band with a lighter stripe, different per company.
std::vector<unsigned char> logo(unsigned char r, unsigned char g, unsigned char b) {
    // Rows of a 24-bit bitmap are padded to a multiple of four bytes. Here 96 * 3 = 288 is already
    // a multiple, so row = 288 and size = 54 + 288 * 32 = 9270 bytes, where 54 is the 14-byte file
    // header plus the 40-byte info header that come before the pixels.
    const int w = 96, h = 32, row = (w * 3 + 3) & ~3, size = 54 + row * h;
    std::vector<unsigned char> out(static_cast<size_t>(size), 0);
    // put32 writes v little-endian, lowest byte first, as the bitmap headers require.
    auto put32 = [&](int at, int v) {
        for (int k = 0; k < 4; ++k)
            out[static_cast<size_t>(at + k)] = static_cast<unsigned char>((v >> (8 * k)) & 0xff);
    };
    // The file header holds the signature, the total size at offset 2 and the pixel data offset at
    // 10. The 40-byte info header follows with width, height, one plane, 24 bits per pixel and the
    // pixel data size; the other header bytes stay 0.
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    out[26] = 1;
    out[28] = 24;
    put32(34, row * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Diagonal stripes: x + y is grouped in steps of 6 and one group in 4 is lighter, so
            // each stripe is 6 pixels wide and repeats every 24.
            const bool stripe = ((x + y) / 6) % 4 == 0;
            unsigned char* p = &out[static_cast<size_t>(54 + y * row + x * 3)];
            // Pixels are stored blue, green, red. The stripe moves each channel two thirds of the
            // way to 255: a blue of 153 becomes 255 - 102 / 3 = 221, and 0 becomes 170.
            p[0] = static_cast<unsigned char>(stripe ? 255 - (255 - b) / 3 : b);
            p[1] = static_cast<unsigned char>(stripe ? 255 - (255 - g) / 3 : g);
            p[2] = static_cast<unsigned char>(stripe ? 255 - (255 - r) / 3 : r);
        }
    return out;
}

// headOffice is the code of the company's head office, equal to the company's own code when it is
// a head office. The colour r, g, b is used only when hasLogo is set.
struct Company {
    int code;
    const char* name;
    const char* fantasy;
    const char* cnpj;
    const char* city;
    const char* uf;
    int headOffice;
    unsigned char r, g, b;
    bool hasLogo;
};

// Codes 1 to 5 index Reference::headOffice, which writeReference sizes to 6. Companies 2 and 3 are
// branches of 1, and 5 is a branch of 4 and the only company without a logo.
const Company kCompanies[] = {
    {1, "ZAVRA INDÚSTRIA E COMÉRCIO DE MÁQUINAS LTDA", "ZAVRA MÁQUINAS", "12.345.678/0001-90", "SÃO PAULO", "SP", 1, 0, 51, 153, true},
    {2, "ZAVRA MÁQUINAS LTDA - FILIAL CAMPINAS", "ZAVRA CAMPINAS", "12.345.678/0002-71", "CAMPINAS", "SP", 1, 0, 102, 153, true},
    {3, "ZAVRA MÁQUINAS LTDA - FILIAL CURITIBA", "ZAVRA CURITIBA", "12.345.678/0003-52", "CURITIBA", "PR", 1, 0, 102, 102, true},
    {4, "AGROPECUÁRIA SÃO JOÃO DO ARAGUAIA S.A.", "AGRO SÃO JOÃO", "98.765.432/0001-10", "GOIÂNIA", "GO", 4, 34, 119, 34, true},
    {5, "AGROPECUÁRIA SÃO JOÃO - FILIAL RONDONÓPOLIS", "AGRO RONDONÓPOLIS", "98.765.432/0002-00", "RONDONÓPOLIS", "MT", 4, 0, 0, 0,
     false},
};

// Entry k - 1 names cost object k of every company, coded company * 10 + k. The sixth is written
// inactive, and the warehouses, accounts and employees below pick cost objects by their k.
const char* kCostObjects[] = {"ADMINISTRAÇÃO", "MANUTENÇÃO INDUSTRIAL", "PRODUÇÃO", "ALMOXARIFADO", "LOGÍSTICA",
                              "PROJETOS ENCERRADOS"};

struct Account {
    int number;
    int parent; // account number, 0 for a root
    const char* name;
    int costCenter;
};

// Parents come before their children, and an account's position in this array makes its id through
// accountId, so inserting or reordering entries renumbers the ids of every account after the
// change.
const Account kAccounts[] = {
    {1, 0, "ATIVO", 0},
    {11, 1, "ATIVO CIRCULANTE", 0},
    {113, 11, "ESTOQUES", 0},
    {11301, 113, "ESTOQUE DE MATERIAIS DE CONSUMO", 0},
    {11302, 113, "ESTOQUE DE MATERIAIS DE MANUTENÇÃO", 0},
    {11303, 113, "ESTOQUE DE EQUIPAMENTOS DE PROTEÇÃO", 0},
    {11304, 113, "ESTOQUE DE PEÇAS E IMPLEMENTOS", 0},
    {3, 0, "CUSTOS E DESPESAS", 0},
    {31, 3, "CUSTOS DE PRODUÇÃO", 0},
    {31101, 31, "MATERIAL DE CONSUMO NA PRODUÇÃO", 1},
    {31102, 31, "MANUTENÇÃO DE MÁQUINAS E EQUIPAMENTOS", 1},
    {31103, 31, "EQUIPAMENTOS DE PROTEÇÃO INDIVIDUAL", 1},
    {32, 3, "DESPESAS ADMINISTRATIVAS", 0},
    {32101, 32, "MATERIAL DE ESCRITÓRIO", 0},
    {32102, 32, "LIMPEZA E CONSERVAÇÃO", 0},
    {32103, 32, "SUPRIMENTOS DE INFORMÁTICA", 1},
};

// Gives the id of an account in a company's chart: company * 1000 plus the account's 1-based
// position in kAccounts. So accountId(4, 113) = 4003 and accountId(1, 31101) = 1010; an unknown
// number gives 0, which optI writes as NULL.
int accountId(int company, int number) {
    int index = 0;
    for (const auto& a : kAccounts) {
        ++index;
        if (a.number == number)
            return company * 1000 + index;
    }
    return 0;
}

// consumptionAccount and stockAccount are account numbers from kAccounts, not ids. Each group's
// unit and identification refer to codes that writeReference writes into UNIDADE_MEDIDA and
// IDENTIFICACAO, and a group's code is its 1-based position in groups.
struct FamilySpec {
    int code;
    const char* name;
    bool active;
    int consumptionAccount;
    int stockAccount;
    struct G {
        const char* name;
        bool active;
        std::vector<std::string> nouns;
        const char* unit;
        int identification;
    };
    std::vector<G> groups;
};

// A function-local static, built once on the first call. writeReference numbers each family's
// groups by their order in its list.
const std::vector<FamilySpec>& families() {
    static const std::vector<FamilySpec> f = {
        {1, "FERRAGENS E FIXADORES", true, 31101, 11301,
         {{"PARAFUSOS", true, {"PARAFUSO SEXTAVADO", "PARAFUSO ALLEN", "PARAFUSO AUTOATARRAXANTE", "PARAFUSO FRANCÊS"}, "PC", 1},
          {"PORCAS E ARRUELAS", true, {"PORCA SEXTAVADA", "ARRUELA LISA", "ARRUELA DE PRESSÃO", "PORCA AUTOTRAVANTE"}, "PC", 1},
          {"REBITES E PINOS", true, {"REBITE DE REPUXO", "PINO ELÁSTICO", "CUPILHA"}, "CX", 1},
          {"BUCHAS E CHUMBADORES", true, {"BUCHA DE NYLON", "CHUMBADOR PARABOLT", "BARRA ROSCADA"}, "PC", 1}}},
        {2, "MATERIAL ELÉTRICO", true, 31102, 11302,
         {{"CABOS E FIOS", true, {"CABO FLEXÍVEL", "CABO PP", "FIO RÍGIDO", "CABO DE COBRE NU"}, "M", 2},
          {"DISJUNTORES E PROTEÇÃO", true, {"DISJUNTOR TRIPOLAR", "DISJUNTOR MONOPOLAR", "FUSÍVEL NH", "RELÉ TÉRMICO"}, "UN", 2},
          {"ILUMINAÇÃO", true, {"LÂMPADA LED", "LUMINÁRIA INDUSTRIAL", "REFLETOR LED", "REATOR ELETRÔNICO"}, "UN", 1},
          {"TOMADAS E INTERRUPTORES", true, {"TOMADA INDUSTRIAL", "INTERRUPTOR SIMPLES", "PLUGUE MACHO", "CONTATOR"}, "UN", 2}}},
        {3, "ROLAMENTOS E TRANSMISSÃO", true, 31102, 11302,
         {{"ROLAMENTOS", true, {"ROLAMENTO RÍGIDO DE ESFERAS", "ROLAMENTO AUTOCOMPENSADOR", "ROLAMENTO DE ROLOS CÔNICOS"}, "UN", 3},
          {"CORREIAS", true, {"CORREIA EM V", "CORREIA SINCRONIZADORA", "CORREIA PLANA"}, "UN", 2},
          {"CORRENTES E ENGRENAGENS", true, {"CORRENTE DE ROLOS", "ENGRENAGEM DE DENTES RETOS", "PINHÃO"}, "UN", 2},
          {"ACOPLAMENTOS OBSOLETOS", false, {"ACOPLAMENTO ELÁSTICO", "LUVA DE ACOPLAMENTO"}, "UN", 4}}},
        {4, "HIDRÁULICA E PNEUMÁTICA", true, 31102, 11302,
         {{"VÁLVULAS", true, {"VÁLVULA ESFERA", "VÁLVULA DE RETENÇÃO", "VÁLVULA SOLENOIDE", "REGISTRO GAVETA"}, "UN", 2},
          {"CONEXÕES", true, {"CONEXÃO ENGATE RÁPIDO", "COTOVELO", "TÊ DE REDUÇÃO", "NIPLE"}, "PC", 1},
          {"MANGUEIRAS", true, {"MANGUEIRA HIDRÁULICA", "MANGUEIRA PNEUMÁTICA", "MANGUEIRA DE BORRACHA"}, "M", 2},
          {"CILINDROS", true, {"CILINDRO PNEUMÁTICO", "CILINDRO HIDRÁULICO", "KIT DE REPARO DE CILINDRO"}, "UN", 3}}},
        {5, "LUBRIFICANTES E QUÍMICOS", true, 31102, 11302,
         {{"ÓLEOS", true, {"ÓLEO HIDRÁULICO", "ÓLEO LUBRIFICANTE", "ÓLEO DE CORTE", "ÓLEO PARA ENGRENAGENS"}, "L", 1},
          {"GRAXAS", true, {"GRAXA DE LÍTIO", "GRAXA ALTA TEMPERATURA", "GRAXA GRAFITADA"}, "KG", 1},
          {"SOLVENTES E DESENGRAXANTES", true, {"SOLVENTE INDUSTRIAL", "DESENGRAXANTE ALCALINO", "THINNER"}, "L", 1}}},
        {6, "EQUIPAMENTOS DE PROTEÇÃO", true, 31103, 11303,
         {{"LUVAS", true, {"LUVA DE RASPA", "LUVA NITRÍLICA", "LUVA DE VAQUETA", "LUVA ANTICORTE"}, "PAR", 6},
          {"CALÇADOS DE SEGURANÇA", true, {"BOTINA DE SEGURANÇA", "BOTA DE PVC", "SAPATO DE SEGURANÇA"}, "PAR", 6},
          {"PROTEÇÃO AUDITIVA E VISUAL", true, {"PROTETOR AURICULAR", "ÓCULOS DE SEGURANÇA", "PROTETOR FACIAL"}, "UN", 6}}},
        {7, "MATERIAL DE ESCRITÓRIO", true, 32101, 11301,
         {{"PAPELARIA", true, {"PAPEL SULFITE", "CANETA ESFEROGRÁFICA", "PASTA SUSPENSA", "ENVELOPE PARDO"}, "CX", 5},
          {"SUPRIMENTOS DE INFORMÁTICA", false, {"CARTUCHO DE TONER", "MOUSE ÓPTICO", "TECLADO USB"}, "UN", 5}}},
        {8, "FERRAMENTAS", true, 31101, 11301,
         {{"FERRAMENTAS MANUAIS", true, {"CHAVE COMBINADA", "ALICATE UNIVERSAL", "MARTELO DE BOLA", "JOGO DE CHAVES ALLEN"}, "UN", 1},
          {"FERRAMENTAS ELÉTRICAS", true, {"FURADEIRA DE IMPACTO", "ESMERILHADEIRA ANGULAR", "PARAFUSADEIRA"}, "UN", 3},
          {"ABRASIVOS", true, {"DISCO DE CORTE", "DISCO DE DESBASTE", "LIXA D'ÁGUA", "REBOLO"}, "UN", 1}}},
        {9, "LIMPEZA E HIGIENE", true, 32102, 11301,
         {{"PRODUTOS DE LIMPEZA", true, {"DETERGENTE NEUTRO", "DESINFETANTE", "ÁLCOOL 70%", "SABÃO EM PÓ"}, "L", 5},
          {"DESCARTÁVEIS", true, {"PAPEL TOALHA", "COPO DESCARTÁVEL", "SACO DE LIXO"}, "FD", 5}}},
        {10, "PEÇAS AGRÍCOLAS", true, 31102, 11304,
         {{"PEÇAS DE TRATOR", true, {"FILTRO DE ÓLEO", "FILTRO DE COMBUSTÍVEL", "PASTILHA DE FREIO", "BOMBA D'ÁGUA"}, "UN", 2},
          {"IMPLEMENTOS", true, {"DISCO DE GRADE", "PONTEIRA DE SUBSOLADOR", "FACA DE ROÇADEIRA"}, "UN", 2}}},
        {11, "MATERIAL DE CONSTRUÇÃO", true, 31101, 11301,
         {{"CIMENTO E ARGAMASSA", true, {"CIMENTO CP II", "ARGAMASSA AC III", "AREIA MÉDIA"}, "KG", 1},
          {"TINTAS", true, {"TINTA ESMALTE SINTÉTICO", "TINTA EPÓXI", "PRIMER ANTICORROSIVO"}, "GL", 1}}},
        {12, "ITENS DESCONTINUADOS", false, 31101, 11301,
         {{"DESCONTINUADOS", false, {"ITEM DESCONTINUADO", "PEÇA SEM APLICAÇÃO"}, "UN", 4}}},
    };
    return f;
}

// The first two entries become the users ZAVRA and CONSULTA. Each employee's code is its 1-based
// position here, and writeReference derives the employee's company and cost objects from that
// code.
const char* kEmployees[] = {
    "ADMINISTRADOR DO SISTEMA ZAVRA", "CONSULTA - USUÁRIO RESTRITO", "JOÃO CARLOS PEREIRA", "MARIA APARECIDA DOS SANTOS",
    "JOSÉ ANTÔNIO DE OLIVEIRA", "ANA LÚCIA FERREIRA", "FRANCISCO DAS CHAGAS LIMA", "ANTÔNIA CONCEIÇÃO SOUZA",
    "PAULO ROBERTO ALVES", "LUÍZA HELENA RIBEIRO", "SEBASTIÃO GONÇALVES", "FÁTIMA REGINA CARVALHO",
    "MÁRCIO JOSÉ ARAÚJO", "CLÁUDIA MÔNICA BARBOSA", "ANDRÉ LUÍS MENDONÇA", "CÉLIA MARIA GUIMARÃES",
    "VINÍCIUS DE MORAES BRANDÃO", "SIMONE DE ASSIS PIRES",
};

// Service order i takes entry i modulo the 14 entries, so order 14 reuses the first.
const char* kServiceOrders[] = {
    "MANUTENÇÃO CORRETIVA TORNO CNC 02", "TROCA DE ROLAMENTOS DA ESTEIRA 3", "REVISÃO GERAL COMPRESSOR DE AR",
    "REPARO NO SISTEMA HIDRÁULICO DA PRENSA", "SUBSTITUIÇÃO DE CORREIAS DO EXAUSTOR", "MANUTENÇÃO PREVENTIVA PONTE ROLANTE",
    "REFORMA DO PAINEL ELÉTRICO PRINCIPAL", "TROCA DE ÓLEO DA CALDEIRA", "REPARO NA CÂMARA FRIA", "ADEQUAÇÃO NR-12 FRESADORA",
    "REVISÃO DO TRATOR MF 4292", "CONSERTO DA COLHEITADEIRA 02", "PINTURA DO GALPÃO DE MÁQUINAS", "TROCA DE LÂMPADAS DO PÁTIO",
};

} // namespace

// Writes the rows in dependency order (companies before cost objects and warehouses, accounts
// before commitments and groups, groups before rights) and returns what the material generator
// draws from. rnd is stream 1 of item 0 of the seed. Its draws for group rights come before those
// for service orders, so a change in the first changes the second's rows.
Reference writeReference(sqlite3* db, std::uint64_t seed, const std::string& today) {
    Reference ref;
    DemoRandom rnd = DemoRandom::forItem(seed, 0, 1);
    // Indices 0 to 5, one for each company code 1 to 5; index 0 stays 0.
    ref.headOffice.assign(6, 0);

    Inserter company(db, "EMPRESA", {"CODIGO_EMPRESA", "RAZAO_SOCIAL", "NOME_FANTASIA", "CNPJ", "CIDADE", "UF", "LOGOTIPO"});
    Inserter branch(db, "FILIAL", {"CODIGO_EMPRESA", "CODIGO_EMPRESA_FILIAL"});
    for (const auto& c : kCompanies) {
        company.i(c.code).t(c.name).t(c.fantasy).t(c.cnpj).t(c.city).t(c.uf);
        // Company 5 has no logo and gets a NULL LOGOTIPO.
        if (c.hasLogo)
            company.b(logo(c.r, c.g, c.b));
        else
            company.null();
        company.run();
        ref.headOffice[static_cast<size_t>(c.code)] = c.headOffice;
        // Only branches get a FILIAL row: 2 and 3 under 1, and 5 under 4.
        if (c.headOffice != c.code)
            branch.i(c.headOffice).i(c.code).run();
    }

    Inserter costObject(db, "OBJETO_CUSTO", {"CODIGO_OBJETO_CUSTO", "DESCRICAO", "CODIGO_EMPRESA", "ATIVO"});
    Inserter warehouse(db, "ALMOXARIFADO", {"CODIGO_ALMOXARIFADO", "NOME", "CODIGO_EMPRESA", "ATIVO", "CODIGO_OBJETO_CUSTO"});
    for (const auto& c : kCompanies) {
        // Six cost objects per company, coded company * 10 + 1 to + 6, for example 41 to 46 for
        // company 4; the sixth is inactive.
        for (int k = 1; k <= 6; ++k)
            costObject.i(c.code * 10 + k).t(std::string(kCostObjects[k - 1]) + " - " + c.city).i(c.code).i(k == 6 ? 0 : 1).run();
        const std::string city = c.city;
        // Warehouse codes follow the same company * 10 + k pattern. The central one uses the
        // ALMOXARIFADO cost object (+4), the maintenance one the MANUTENÇÃO cost object (+2), and
        // the scrap depot (+3) is inactive and uses +4.
        warehouse.i(c.code * 10 + 1).t("ALMOX. CENTRAL - " + city).i(c.code).i(1).i(c.code * 10 + 4).run();
        warehouse.i(c.code * 10 + 2).t("ALMOX. DE MANUTENÇÃO - " + city).i(c.code).i(1);
        if (c.code == 5)
            warehouse.null(); // a warehouse without a cost object of its own
        else
            warehouse.i(c.code * 10 + 2);
        warehouse.run();
        warehouse.i(c.code * 10 + 3).t("DEPÓSITO DE SUCATA - " + city).i(c.code).i(0).i(c.code * 10 + 4).run();
        ref.warehouses.push_back({c.code * 10 + 1, c.code, true, c.code * 10 + 4});
        ref.warehouses.push_back({c.code * 10 + 2, c.code, true, c.code * 10 + 2});
        ref.warehouses.push_back({c.code * 10 + 3, c.code, false, c.code * 10 + 4});
    }

    Inserter unit(db, "UNIDADE_MEDIDA", {"CODIGO_UNIDADE_MEDIDA", "DESCRICAO"});
    for (auto [code, name] : {std::pair{"UN", "UNIDADE"}, {"PC", "PEÇA"}, {"KG", "QUILOGRAMA"}, {"L", "LITRO"}, {"M", "METRO"},
                              {"CX", "CAIXA"}, {"PAR", "PAR"}, {"GL", "GALÃO"}, {"FD", "FARDO"}, {"JG", "JOGO"}})
        unit.t(code).t(name).run();

    // CONFIRMA marks identification 3 as needing purchase confirmation. COMPRA = 0 forbids
    // purchases under identification 4, which the obsolete and discontinued groups use.
    Inserter identification(db, "IDENTIFICACAO", {"CODIGO_IDENTIFICACAO", "DESCRICAO", "CONFIRMA", "COMPRA"});
    identification.i(1).t("MATERIAL DE CONSUMO").i(0).i(1).run();
    identification.i(2).t("MATERIAL DE MANUTENÇÃO").i(0).i(1).run();
    identification.i(3).t("MATERIAL SOB CONFIRMAÇÃO DE COMPRA").i(1).i(1).run();
    identification.i(4).t("MATERIAL OBSOLETO - COMPRA PROIBIDA").i(0).i(0).run();
    identification.i(5).t("MATERIAL DE ESCRITÓRIO E LIMPEZA").i(0).i(1).run();
    identification.i(6).t("EQUIPAMENTO DE PROTEÇÃO INDIVIDUAL").i(0).i(1).run();

    // The chart of accounts of each head office; branches post to their head office's accounts.
    Inserter account(db, "CONTA_CONTABIL",
                     {"CODIGO_CONTA_CONTABIL", "CONTA", "CODIGO_EMPRESA", "DESCRICAO", "CODIGO_CONTA_PAI", "POSSUI_CENTRO_CUSTO"});
    Inserter accountCostObject(db, "CONTA_CONTABIL_OBJETO_CUSTO", {"CODIGO_CONTA_CONTABIL", "CODIGO_OBJETO_CUSTO"});
    // Each head office, 1 and 4, gets its own copy of kAccounts, with ids 1001 to 1016 and 4001 to
    // 4016. A root's parent 0 becomes NULL through optI.
    for (int head : {1, 4}) {
        for (const auto& a : kAccounts)
            account.i(accountId(head, a.number)).i(a.number).i(head).t(a.name).optI(a.parent ? accountId(head, a.parent) : 0)
                .i(a.costCenter)
                .run();
        // For every company under this head office, account 31101 accepts its production (+3) and
        // logistics (+5) cost objects, and account 32103 accepts its administration (+1) cost
        // object.
        for (const auto& c : kCompanies) {
            if (c.headOffice != head)
                continue;
            accountCostObject.i(accountId(head, 31101)).i(c.code * 10 + 3).run(); // production
            accountCostObject.i(accountId(head, 31101)).i(c.code * 10 + 5).run(); // logistics
            accountCostObject.i(accountId(head, 32103)).i(c.code * 10 + 1).run(); // administration
        }
        // Only the head office's own maintenance cost object, 12 or 42, takes 31102.
        accountCostObject.i(accountId(head, 31102)).i(head * 10 + 2).run(); // the one maintenance cost object
    }
    Inserter commitment(db, "EMPENHO", {"CODIGO_EMPENHO", "DESCRICAO", "ATIVO", "TIPO_EMPENHO_FINANCEIRO"});
    // Only the five-digit leaf accounts (number above 1000) become commitments, each coded with
    // the account number itself, which groups then store in CODIGO_EMPENHO.
    for (const auto& a : kAccounts)
        if (a.number > 1000)
            commitment.i(a.number).t(a.name).i(1).i(1).run();
    // Commitments 900 and 903 are inactive and 901 is not financial, so there is a row for each of
    // these cases.
    commitment.i(900).t("VERBA DE INVESTIMENTOS 2023").i(0).i(1).run();
    commitment.i(901).t("VERBA DE TREINAMENTO (NÃO FINANCEIRA)").i(1).i(0).run();
    commitment.i(902).t("VERBA DE MANUTENÇÃO PREDIAL").i(1).i(1).run();
    commitment.i(903).t("VERBA DE VIAGENS").i(0).i(1).run();

    Inserter family(db, "FAMILIA", {"CODIGO_FAMILIA", "NOME", "ATIVO"});
    Inserter group(db, "GRUPO", {"CODIGO_FAMILIA", "CODIGO_GRUPO", "NOME", "ATIVO", "CODIGO_EMPENHO", "CONTA_CONTABIL"});
    Inserter groupAccount(db, "GRUPO_CONTA_CONTABIL", {"CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_EMPRESA", "CONTA_ESTOQUE"});
    Inserter groupCommitment(db, "GRUPO_OBJETO_EMPENHO", {"CODIGO_FAMILIA", "CODIGO_GRUPO", "CODIGO_EMPENHO", "CODIGO_OBJETO_CUSTO"});
    // Each group gets one GRUPO row, which holds head office 1's stock account, and one
    // GRUPO_CONTA_CONTABIL row for each of the two head offices.
    for (const auto& f : families()) {
        family.i(f.code).t(f.name).i(f.active ? 1 : 0).run();
        int g = 0;
        for (const auto& spec : f.groups) {
            ++g;
            // CODIGO_EMPENHO takes the consumption account number, which is also a commitment
            // code, and CONTA_CONTABIL takes the stock account's id in head office 1's chart.
            group.i(f.code).i(g).t(spec.name).i(spec.active ? 1 : 0).i(f.consumptionAccount).i(accountId(1, f.stockAccount)).run();
            groupAccount.i(f.code).i(g).i(1).i(accountId(1, f.stockAccount)).run();
            // One misconfigured group: its stock account at the second head office is a synthetic
            // account, which the on-line posting check refuses.
            const bool misconfigured = f.code == 11 && g == 2;
            // For family 11 group 2 this is accountId(4, 113) = 4003, ESTOQUES, instead of a leaf
            // account.
            groupAccount.i(f.code).i(g).i(4).i(accountId(4, misconfigured ? 113 : f.stockAccount)).run();
            // Commitment links: every electrical group gets 31102 with cost object 12, the
            // protection groups get 31103 with no cost object, and office group 1 gets 32101 with
            // no cost object and 902 with cost object 11.
            if (f.code == 2)
                groupCommitment.i(f.code).i(g).i(31102).i(12).run();
            if (f.code == 6)
                groupCommitment.i(f.code).i(g).i(31103).null().run();
            if (f.code == 7 && g == 1) {
                groupCommitment.i(f.code).i(g).i(32101).null().run();
                groupCommitment.i(f.code).i(g).i(902).i(11).run();
            }
            // A group counts as active only when its family is active too.
            ref.groups.push_back({f.code, g, spec.name, f.active && spec.active, spec.nouns, spec.unit, spec.identification,
                                  f.consumptionAccount, f.stockAccount});
        }
    }

    // Employees: the demo user may change commitments; the restricted one may not.
    Inserter employee(db, "FUNCIONARIO",
                      {"CODIGO_FUNCIONARIO", "NOME", "USERNAME", "CODIGO_EMPRESA", "CODIGO_OBJETO_CUSTO", "ALTERAR_EMPENHO_SOLICIT_COMPRA"});
    Inserter employeeCostObject(db, "OBJETO_CUSTO_FUNCIONARIO", {"CODIGO_OBJETO_CUSTO", "CODIGO_FUNCIONARIO"});
    // code is the 1-based position in kEmployees, and the first two employees get fixed user
    // names.
    int code = 0;
    for (const char* name : kEmployees) {
        ++code;
        std::string user;
        if (code == 1)
            user = "ZAVRA";
        else if (code == 2)
            user = "CONSULTA";
        else {
            // initials of the first names and the last name: "JCPEREIRA"
            std::string n = name;
            // Only unaccented capitals count, since an accented letter is several UTF-8 bytes
            // outside A to Z: MÁRCIO JOSÉ ARAÚJO gives MJARAJO.
            size_t last = n.rfind(' ');
            for (size_t i = 0; i < last; ++i)
                if ((i == 0 || n[i - 1] == ' ') && n[i] >= 'A' && n[i] <= 'Z')
                    user += n[i];
            for (char ch : n.substr(last + 1))
                if (ch >= 'A' && ch <= 'Z')
                    user += ch;
        }
        // Employees 1 and 2 belong to company 1; the rest cycle through 1 + code % 5, so code 3
        // goes to company 4 and code 5 to company 1. own is cost object 1 + code % 5 of that
        // company, never the inactive sixth: code 3 gets 44.
        const int companyCode = code <= 2 ? 1 : 1 + (code % 5);
        const int own = companyCode * 10 + 1 + (code % 5);
        // Only employee 1 and codes divisible by 7 (7 and 14) may change commitments.
        employee.i(code).t(name).t(user).i(companyCode).i(own).i(code == 1 ? 1 : (code % 7 == 0 ? 1 : 0)).run();
        employeeCostObject.i(own).i(code).run();
        // A second cost object two places further on, for example 41 for code 3 and 14 for code 1.
        const int extra = companyCode * 10 + 1 + ((code + 2) % 5);
        if (extra != own)
            employeeCostObject.i(extra).i(code).run();
        // Employee 1 also gets cost objects of companies 1 to 4, skipping the two already written
        // so no pair is inserted twice; that adds 13, 21, 23, 31, 42 and 43.
        if (code == 1)
            for (int k : {12, 13, 21, 23, 31, 42, 43})
                if (k != own && k != extra)
                    employeeCostObject.i(k).i(code).run();
        ref.employees.push_back({code, companyCode, user});
    }

    // Rights: the demo user everything; the restricted user two companies, a few groups, and the
    // material purchase request report (window F_Rel_Solicitacao_Material_Compra, action "print").
    Inserter userCompany(db, "USUARIO_EMPRESA", {"USUARIO", "CODIGO_EMPRESA"});
    Inserter groupUser(db, "GRUPO_USUARIO", {"USUARIO", "CODIGO_FAMILIA", "CODIGO_GRUPO", "SOLICITA_COMPRA"});
    Inserter right(db, "PERMISSAO_USUARIO", {"USUARIO", "NOME_TELA", "ACAO"});
    for (const auto& e : ref.employees) {
        if (e.user == "CONSULTA") {
            userCompany.t(e.user).i(1).run();
            userCompany.t(e.user).i(2).run();
            right.t(e.user).t("TF_Solicitacao_Compra_Direta").t("*").run();
            right.t(e.user).t("F_Rel_Solicitacao_Material_Compra").t("print").run();
        } else {
            // ZAVRA gets all five companies; every other employee gets each company sharing the
            // head office of the employee's own company, for example 4 and 5 for an employee of
            // company 4. Both get every window and action through *.
            for (const auto& c : kCompanies)
                if (e.user == "ZAVRA" || c.headOffice == ref.headOffice[static_cast<size_t>(e.company)])
                    userCompany.t(e.user).i(c.code).run();
            right.t(e.user).t("*").t("*").run();
        }
        for (const auto& g : ref.groups) {
            if (e.user == "ZAVRA") {
                // two groups the demo user may see but not request from
                groupUser.t(e.user).i(g.family).i(g.code).i((g.family == 5 && g.code == 3) || (g.family == 9 && g.code == 2) ? 0 : 1).run();
            } else if (e.user == "CONSULTA") {
                // CONSULTA may request from families 7 and 9, may only see families 1 to 3, and
                // gets no row for the other families.
                if (g.family == 7 || g.family == 9)
                    groupUser.t(e.user).i(g.family).i(g.code).i(1).run();
                else if (g.family <= 3)
                    groupUser.t(e.user).i(g.family).i(g.code).i(0).run();
            } else if (rnd.chance(0.5)) {
                // Every other employee gets each group with probability 0.5 and may request from
                // it with probability 0.8. The number of draws therefore varies, and that shifts
                // every later draw of rnd, including those for the service orders.
                groupUser.t(e.user).i(g.family).i(g.code).i(rnd.chance(0.8) ? 1 : 0).run();
            }
        }
    }

    // Service orders: open, pre-closed and closed, over the last months.
    const CalendarDay day = *CalendarDay::parse(today);
    // 40 orders coded 1001 to 1040, the odd ones at company 1 and the even ones at company 4.
    Inserter serviceOrder(db, "ORDEM_SERVICO", {"SEQUENCIAL_ORDEM_SERVICO", "CODIGO_EMPRESA", "DATA_ABERTURA",
                                                "DESCRICAO_ORDEM_SERVICO", "DATA_PRE_ENCERRAMENTO", "DATA_ENCERRAMENTO"});
    for (int i = 1; i <= 40; ++i) {
        // Each order opens 1 to 180 days before today; its end date is 1 to 20 days after that but
        // never later than today.
        const CalendarDay opened = day.addDays(-rnd.range(1, 180));
        const int state = i % 4; // 0 closed, 1 pre-closed, 2 and 3 open
        std::string text = kServiceOrders[static_cast<size_t>(i) % (sizeof kServiceOrders / sizeof *kServiceOrders)];
        serviceOrder.i(1000 + i).i(i % 2 ? 1 : 4).t(opened.startText()).t(text);
        CalendarDay end = opened.addDays(rnd.range(1, 20));
        if (end > day)
            end = day;
        // Pre-closed orders get only a pre-closing date, closed ones get both dates set to the
        // same day, and open ones get neither.
        if (state == 1)
            serviceOrder.t(end.startText()).null();
        else if (state == 0)
            serviceOrder.t(end.startText()).t(end.startText());
        else
            serviceOrder.null().null();
        serviceOrder.run();
    }

    // Two statements in one exec set the configuration flags. They update rows that must already
    // exist, since an UPDATE inserts none.
    char sql[512];
    std::snprintf(sql, sizeof sql,
                  "UPDATE CONFIG_ZAVRA SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1, UTILIZA_LEAD_TIME = 1, UTILIZA_REPLICACAO_DADOS = 0,"
                  " PLANO_CONTAS_UNIFICADO = 1, UTILIZA_GRUPO_CONTAS = 1;"
                  " UPDATE PARAMETRO_MATERIAIS SET VISUALIZA_SUGESTAO_COMPRA = 0;");
    // sqlite3_exec stops at the first failing statement, and the error code is then read from the
    // handle.
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw db::DatabaseError(oracleMessageFor(db, sqlite3_errcode(db)));
    return ref;
}

} // namespace zavra::server::demo
