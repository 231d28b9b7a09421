// The row loader shared by every catalog and policy load: open the workbook, walk its
// rows with progress and cancel inside the loader's transaction, log one line per
// outcome, and close through the end steps, the cancel path or the failure path.
#pragma once

#include "data/tdm.h"
#include "sheet/load_log.h"
#include "sheet/user_port.h"

#include <string>
#include <vector>

namespace velmora {

enum class Loader {
    Articulos, Precios, Reorden, DatosParticulares, Factores, Claves, ClavesSat, Impuestos, Clasificadores,
    AsignarClasificadores, Juegos, Etiquetas, Clientes, Proveedores, Paises, Estados, Ciudades, RfcLco,
    PoliticaPromo, PoliticaVolumen, PoliticaCliente, PoliticaArticulos, PoliticaMaximo,
};

// The fixed settings of one loader.
struct LoaderSettings {
    Loader loader;
    const char* tab;
    const char* button;
    const char* logBox;
    const char* logName;
    db::Transaction Tdm::*transaction;
    const char* headerBox;  // nullptr when the tab has none
    bool watchesCancel;
    bool directSave;        // cancel saves the log into the program folder without asking
};

const LoaderSettings& loaderSettings(Loader loader);

enum class RunResult { Completed, Cancelled, Failed };

// One row of the template, as read.
struct Row {
    int number = 0;
    std::vector<std::string> cells;  // in the order of RowWork::columns()
    const std::string& operator[](std::size_t i) const { return cells.at(i); }
};

// What a loader adds to the frame.
class RowWork {
public:
    virtual ~RowWork() = default;
    // Template columns read for each row ("A", "B", ...).
    virtual std::vector<std::string> columns() const = 0;
    virtual bool trimsCells() const { return false; }
    // Index (into columns()) of the column whose empty cell ends the data.
    virtual std::size_t keyColumn() const { return 0; }
    // Columns that must be filled; a row missing one is logged
    // "IGNORADO ‹tab› LINEA: n ‹tab› FALTA ALGUN CAMPO OBLIGATORIO" and skipped.
    virtual std::vector<std::size_t> requiredColumns() const { return {}; }
    // Once the transaction is started: prepare the run's statements.
    virtual void begin(db::Transaction& transaction) = 0;
    virtual void row(const Row& row, LoadLog& log) = 0;
    // After the last row, before "TERMINADO".
    virtual void finish(LoadLog&) {}
};

struct LoadRequest {
    std::string path;     // the tab's path field
    bool header = false;  // the header box
};

// Runs a load to its end. Every message goes through the port; failures never escape.
RunResult runRowLoader(const LoaderSettings& settings, Tdm& dm, UserPort& port, LoadLog& log,
                       const LoadRequest& request, RowWork& work);

// The save-log dialog: asks for a file and writes the log there (UTF-8, BOM, CR LF).
void offerLogSave(UserPort& port, const LoadLog& log, const std::string& logName);

// The direct save: the log, without asking, into the program folder in the system
// code page. Returns the file written.
std::string saveLogDirectly(const LoadLog& log, const std::string& logName);

// The failure box of every run.
void showFailure(UserPort& port, const std::string& text);

inline const char* kMissingField = "FALTA ALGUN CAMPO OBLIGATORIO";

}  // namespace velmora
