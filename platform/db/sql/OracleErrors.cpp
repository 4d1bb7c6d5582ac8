/*
 * Maps Oracle error numbers to the Portuguese message texts of the Oracle client and throws them
 * as DatabaseError. oracleErrorText is a plain lookup, and the two raiseOracleError overloads
 * build the exception. One overload takes its text from the lookup; the other takes a text from
 * the caller, for codes the table does not list.
 */
#include "platform/db/sql/OracleErrors.h"

#include "platform/db/DatabaseError.h"

namespace zavra::db::sql {

// Codes are the positive Oracle numbers without the ORA- prefix, such as 1843 for ORA-01843. A
// number with no case here falls to the default text, so a new code needs a case or it reads as
// "erro interno".
std::string oracleErrorText(int code) {
    switch (code) {
    case 900: return "instrução SQL inválida";
    case 903: return "nome de tabela inválido";
    case 904: return "identificador inválido";
    case 905: return "palavra-chave não encontrada";
    case 907: return "parêntese direito não encontrado";
    case 911: return "caractere inválido";
    case 918: return "coluna definida de maneira ambígua";
    case 928: return "palavra-chave SELECT não encontrada";
    case 933: return "comando SQL não encerrado adequadamente";
    case 936: return "expressão não encontrada";
    case 1416: return "duas tabelas não podem ter junção externa entre si";
    case 1424: return "caractere ausente ou inválido após o caractere de escape";
    case 1425: return "o caractere de escape deve ser uma string de caracteres de tamanho 1";
    case 1468: return "um predicado pode referenciar somente uma tabela com junção externa";
    case 1476: return "o divisor é igual a zero";
    case 1481: return "modelo de formato de número inválido";
    case 1719: return "operador de junção externa (+) não permitido no operando de OR ou IN";
    case 1722: return "número inválido";
    case 1740: return "aspas duplas ausentes no identificador";
    case 1741: return "identificador de tamanho zero inválido";
    case 1742: return "comentário não finalizado adequadamente";
    case 1756: return "string entre aspas não finalizada adequadamente";
    case 1821: return "formato de data não reconhecido";
    case 1830: return "a imagem do formato de data termina antes de converter a string de entrada inteira";
    case 1839: return "data inválida para o mês especificado";
    case 1841: return "ano (completo) deve estar entre -4713 e +9999, e diferente de 0";
    case 1843: return "mês inválido";
    case 1847: return "dia do mês deve estar entre 1 e o último dia do mês";
    case 1850: return "hora deve estar entre 0 e 23";
    case 1851: return "minutos devem estar entre 0 e 59";
    case 1852: return "segundos devem estar entre 0 e 59";
    case 1858: return "foi encontrado um caractere não numérico onde se esperava um numérico";
    case 1861: return "literal não corresponde à string de formato";
    case 6550: return "erro de compilação PL/SQL";
    case 25156: return "a sintaxe de junção antiga não pode ser usada com junções ANSI";
    case 30563: return "operador de junção externa (+) não permitido aqui";
    default: return "erro interno";
    }
}

// Never returns. Because it always throws, callers such as ROUND's format check can use it in a
// branch that would otherwise need a result.
void raiseOracleError(int code) { throw DatabaseError(code, oracleErrorText(code)); }

// For codes that oracleErrorText does not list, such as 1428 and 30001 raised by the text
// functions, the caller supplies the message.
void raiseOracleError(int code, const std::string& text) { throw DatabaseError(code, text); }

} // namespace zavra::db::sql
