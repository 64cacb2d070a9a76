#pragma once
// "Recibo de Med. Confirmados al ANMAT": the answer files of the outside
// traceability client read into TRRECIBO, confirmed unit by unit (rules in
// purchasing/core/traceable_units.h), and moved to the backup folder at
// "Cerrar". Opens only past the right-3 gate, with a marked printer
// configuration and with TRRECIBO and TMPCOF free at this station.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/report/table_dataset.h"
#include "platform/table/table.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace korvex::forms {
class DataGrid;
class TextBox;
}  // namespace korvex::forms

namespace korvex::purchasing::forms {

struct TraceShared;

// The client's folders: answers are listed and read here, and moved to the
// backup folder once confirmed.
inline constexpr const char* kAnswerFolder = "c:\\Kelvaro\\Eventos\\Rta";
inline constexpr const char* kBackupFolder = "c:\\Kelvaro\\Eventos\\Bkp";

class frm_recianmat : public QWidget {
    Q_OBJECT
  public:
    static QWidget* open(QWidget* mainWindow);
    ~frm_recianmat() override;

    QListWidget* files() const { return files_; }
    korvex::forms::TextBox* fileBox() const { return fileBox_; }
    korvex::forms::DataGrid* grid() const { return grid_; }
    korvex::forms::TextBox* nombre() const { return nombre_; }
    QPushButton* leeArchi() const { return lee_; }
    QPushButton* ingresar() const { return ingresar_; }
    QPushButton* cerrar() const { return cerrar_; }
    // A click on a cell: on the "Gtin" column it shows the product.
    void cellClicked(int row, int column);

  private:
    frm_recianmat(std::string folder, std::unique_ptr<TraceShared> shared, table::Table trrecibo,
                  table::Table tmpcof);
    void leotxt();
    void confirm();
    void muevo();
    void limpio();
    void showRows();

    std::string folder_;
    std::unique_ptr<TraceShared> shared_;
    table::Table trrecibo_, tmpcof_;
    report::TableDataset rows_;
    // The files read since the last confirmation, with the TRRECIBO rows
    // each gave (by record number).
    struct FileRead {
        std::string name;
        std::vector<std::uint32_t> recnos;
    };
    std::vector<FileRead> read_;
    QListWidget* files_;
    korvex::forms::TextBox *fileBox_, *nombre_, *presenta_, *laborator_;
    korvex::forms::DataGrid* grid_;
    QPushButton *lee_, *ingresar_, *cerrar_;
};

}  // namespace korvex::purchasing::forms
