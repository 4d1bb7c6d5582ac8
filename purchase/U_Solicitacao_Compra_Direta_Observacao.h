#pragma once
// The observations window "Observação de Material": every observation of the main window's
// current material, listed from the main window's observation query (which "&Todas OBS" has opened
// on all of them), and the "&Imprimir" button that prints them.
//
// Created by the main window's "&Todas OBS", shown modally and released by it; it shows the data
// source it is given and owns nothing else. User-interface thread only.
#include "framework/C_Form.h"

#include <functional>

class QToolButton;

namespace zavra::db {
class DataSource;
}

namespace zavra::ui {
class DataGrid;
}

namespace zavra::compras {

class TF_Solicitacao_Compra_Direta_Observacao : public framework::TF_Single_Form {
    Q_OBJECT
public:
    TF_Solicitacao_Compra_Direta_Observacao(db::DataSource& observacoes, QWidget* parent = nullptr);

    QToolButton* SpeedButton1 = nullptr; // "&Imprimir"
    ui::DataGrid* DBGrid1 = nullptr;

    // "&Imprimir": prints the listed observations in the report preview, through the main window's
    // observations report (`imprimir`, given by the window that created this one, with this
    // window as the preview's owner).
    void SpeedButton1Click();
    std::function<void(QWidget* dono)> imprimir;
};

} // namespace zavra::compras
