#pragma once
// The field-search dialog: lists the rows of a caller's statement, narrows them by a typed value
// compared with a chosen column, orders them by a click on a column title, and returns one column
// of the row the user picks (Null when the user cancels, or accepts an empty list). Every code box
// of the module fills itself through it.
//
// The caller's statement is wrapped so the dialog can filter and order by its column aliases:
//     SELECT * FROM (
//     <the caller's statement, one entry>
//     )
//     /* Clausula WHERE */
//     /* Clausula ORDER BY */
// A search puts its filter line right after the WHERE marker; a title click replaces everything
// from the ORDER BY marker on. The typed value always travels as a bound parameter.
//
// One instance for the module (F_PesquisaGlobal2), created at library start and freed by LibExit,
// reused by every lookup; shown modally through ui::runModal. Between lookups it keeps its query
// closed, its statement, and the search box, choosers and case mode as the user left them.
// User-interface thread only.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/Variant.h"

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

namespace zavra::ui {
class DataGrid;
class PopupMenuKeys;
} // namespace zavra::ui

namespace zavra::framework {

// What a search dialog shows: the bare list, or the list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// The comparison machinery shared by the field-search dialogs (this one, TF_PesquisaGlobal5 and
// the multi-select dialog).
namespace pesquisa {

inline const QString marcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString marcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");
// The bind parameter that carries the typed value.
inline const QString parametroValor = QStringLiteral("VALOR_PESQUISA");

enum class CaseMode { Maiusculas, Minusculas, Identico };

// Upper case of the unaccented letters a-z only; every other character as typed.
QString maiusculas(QString text);
// Lower case of the unaccented letters A-Z only.
QString minusculas(QString text);
// A column name as a quoted identifier (inner double quotes doubled).
QString quoted(const QString& name);
// The last line holding the text, -1 when none.
int lastLineContaining(const QStringList& lines, const QString& text);
// Lines 1 to 5 of the wrapped statement.
QStringList wrappedStatement(const QString& sql);

// The comparison after the column expression for an operator of the choosers ("Contendo",
// "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>") and a typed value (trimmed); the
// value, with the wildcards the operator adds, is bound as text to the query's parameter.
// Throws std::invalid_argument for an operator that is not one of these.
QString predicado(db::Query& query, const QString& operador, const QString& valor);

// Replaces the filter line after the WHERE marker: "WHERE <expression><comparison>", where the
// expression is the quoted column under Upper or Lower (case modes) or as it stands, and the value
// is converted for the case mode. The query is left closed. Throws when a marker is missing.
void filtra(db::Query& query, const QString& campo, CaseMode mode, const QString& operador, const QString& texto,
            const std::function<QString(const QString&, const QString&)>& comparacao);

// Replaces everything from the last ORDER BY marker on with the marker and "ORDER BY <column>".
// The query is left closed.
void ordena(db::Query& query, const QString& campo);

} // namespace pesquisa

class TF_PesquisaGlobal2 : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(db::Database& database, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    // Shows the rows of SQL and returns field ResultField (1-based) of the row picked with OK, or
    // Null. DefaultField and DefaultOperator (1-based) preselect the choosers. A statement the
    // server rejects throws before the dialog shows.
    db::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
    // The comparison for an operator and a value; binds the value (see pesquisa::predicado).
    QString Predicado(const QString& operador, const QString& valor);

    // The window (object names as in the window definition).
    db::Query Query;
    db::DataSource DataSource1{&Query};
    QWidget* Panel_ToolBar = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Tabela = nullptr;
    QFrame* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    ui::DataGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    // Handlers.
    void B_OKClick();
    void B_CancelaClick();
    void B_PesquisaClick();
    void Localizar1Click();
    void DBGrid1TitleClick(int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    pesquisa::CaseMode caseMode() const;

    ui::PopupMenuKeys* m_keys = nullptr;
};

// The module's instance (library start creates it, LibExit frees it).
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

// Builds the white tool bar strip of the search dialogs; returns the strip, puts the row layout of
// its buttons in `buttons`.
QWidget* makeSearchToolBar(QWidget* window, QHBoxLayout** buttons);

} // namespace zavra::framework
