#pragma once
// What every search dialog of the module has in common (TF_PesquisaGlobal, and through
// TF_PesquisaCampo the field searches TF_PesquisaGlobal2 and TF_PesquisaGlobal5):
//  - the white tool bar strip with "&OK" and "&Cancela" (a dialog adds its own buttons after them);
//  - the search panel Panel1 under it, which each dialog fills;
//  - the grid DBGrid1 over the dialog's Query, titles in bold;
//  - the grid's popup menu (Pesquisar1 F3, OK1 Enter, Cancela1 Esc) and the search panel's menu
//    (one item, Enter), whose keys a PopupMenuKeys routes; each dialog says which controls they
//    hang on and what Pesquisar1 and the panel's item do;
//  - a lookup: shown modally through ui::runModal, OK (button, Enter, double click) accepts the
//    grid's current row, the query is closed again however the lookup ends.
// Also the statement machinery the dialogs share (namespace pesquisa).
//
// Only the search dialogs derive from it. The dialog owns its widgets (Qt children) and its query;
// the module creates one instance of each dialog at library start and LibExit frees it.
// User-interface thread only.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/Variant.h"

#include <QDialog>
#include <QSize>

#include <functional>

class QAction;
class QFrame;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace zavra::ui {
class DataGrid;
class PopupMenuKeys;
} // namespace zavra::ui

namespace zavra::framework {

// The comparison machinery shared by the search dialogs.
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

class TF_PesquisaBase : public QDialog {
    Q_OBJECT
public:
    ~TF_PesquisaBase() override;

    // The window (object names as in the window definitions).
    db::Query Query;
    db::DataSource DataSource1{&Query};
    QWidget* Panel_ToolBar = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QFrame* Panel1 = nullptr;
    ui::DataGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;

    // Handlers.
    void B_OKClick();
    void B_CancelaClick();

protected:
    // How a dialog differs in what the base builds.
    struct Look {
        QString name;          // the object name (F_...)
        QSize size;            // the window's size
        int buttonWidth;       // of the tool bar buttons
        bool glyphAbove;       // their glyph above the caption
        QString searchCaption; // Pesquisar1's caption
        QString panelItemName; // the object name of the search panel's menu item
    };
    TF_PesquisaBase(db::Database& database, const Look& look, QWidget* parent);

    // A tool bar button in the dialog's style, after the buttons already there (or before `before`).
    QToolButton* addToolButton(const QString& name, const QString& caption, const QString& hint = QString(),
                               QWidget* before = nullptr);
    // A divider after the tool bar buttons already there.
    void addToolBarDivider();
    // The "&Pesquisar" button of a search panel (the caller lays it out).
    QToolButton* makeSearchButton();
    // The search panel's menu item ("&Localizar", Enter).
    QAction* panelItem() const { return m_panelItem; }
    ui::PopupMenuKeys* keys() const { return m_keys; }
    void centreOnScreen();

    // One lookup: `prepare` fills the list before the dialog shows (a statement the server rejects
    // throws then and abandons the lookup); after OK, field `resultField` (1-based) of the current
    // row, or Null when the list is closed; Null after Cancel. `accepted` runs after OK, while the
    // list is still open. The query is closed afterwards whatever happens.
    db::Variant lookup(const std::function<void()>& prepare, int resultField,
                       const std::function<void()>& accepted = {});

private:
    int m_buttonWidth;
    bool m_glyphAbove;
    QHBoxLayout* m_toolBarRow = nullptr;
    QAction* m_panelItem = nullptr;
    ui::PopupMenuKeys* m_keys = nullptr;
};

// Builds the white tool bar strip of the search dialogs; returns the strip, puts the row layout of
// its buttons in `buttons`.
QWidget* makeSearchToolBar(QWidget* window, QHBoxLayout** buttons);

} // namespace zavra::framework
