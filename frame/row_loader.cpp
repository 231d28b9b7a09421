/*
 * Runs one spreadsheet load for any of the loaders in the settings table and keeps the helpers
 * that end a run. runRowLoader builds a Run, which checks the tab's preconditions, clears the log,
 * opens the workbook and maps the columns. It then restarts the loader's transaction and passes
 * each trimmed row through the shared cell checks to RowWork::row. Queued inserts are flushed
 * before the loader's finish and completion steps. Failures anywhere end in failed(), which hands
 * them to RowWork::fail, while a raised cancel flag rolls back. The process-wide cancel flag, the
 * database's current row and the queue-mark callback are shared state; the callback points at the
 * running Run until its destructor clears it.
 */
#include "frame/row_loader.h"

#include "data/latin1.h"
#include "data/platform.h"
#include "frame/column_match.h"
#include "frame/load_extras.h"
#include "frame/log_files.h"
#include "frame/row_checks.h"
#include "sheet/cells.h"
#include "sheet/spreadsheet.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>

namespace velmora {

// One flag for the whole process, built on first use. execute lowers it at the start only for
// loaders that watch cancel, and cancelled() lowers it after acting on it.
CancelFlag& cancelFlag() {
    static CancelFlag flag;
    return flag;
}

// Countries, States and Cities share the tab, button, log box and header box and differ only by
// log name, so the three write separate log files from one tab.
const LoaderSettings& loaderSettings(Loader loader) {
    // tab, load button, log box, log name, transaction, header box, cancel, direct save
    static const LoaderSettings table[] = {
        {Loader::Articles, "Alta de Artículos", "Cargar Artículos", "mLog", "LOG_ARTICULOS.TXT", &Tdm::fdArtTrans,
         "cheArtEncabezado", true, true},
        {Loader::Prices, "Precios Artículos", "Cargar Precios", "mLogPrecios", "LOG_PRECIOS.TXT", &Tdm::fdTrans,
         "cheEncabezadosPrecio", true, false},
        {Loader::ReorderPoints, "Puntos de reorden", "Cargar Información", "mLogPR", "LOG_PuntoReorden.TXT",
         &Tdm::fdArtTrans, "cheEncabezadosPReorden", true, false},
        {Loader::ParticularData, "Datos Particulares Artículos", "Cargar Información", "mLogDPA",
         "LOG_DatosParticulares.TXT", &Tdm::fdArtTrans, "cheEncabezadoDPar", true, false},
        {Loader::SalesFactors, "Factores de venta", "Cargar Factores", "mLogFactor", "LOG_FACTORES.TXT", &Tdm::fdTrans,
         "cheEncabezadoFactor", true, false},
        {Loader::ArticleKeys, "Claves artículos", "Cargar claves", "mLogClaves", "LOG_CLAVES_ARTICULOS.TXT",
         &Tdm::fdArtTrans, "cheEncabezadoClaves", true, false},
        {Loader::SatKeys, "Claves SAT", "Cargar claves SAT", "mLogSAT", "LOG_CLAVES_SAT.TXT", &Tdm::fdArtTrans,
         nullptr, false, false},
        {Loader::ArticleTaxes, "Impuestos de artículos", "Cargar Impuestos", "mLogImpto", "LOG_IMPTOS.TXT",
         &Tdm::fdArtTrans, nullptr, true, false},
        {Loader::Classifiers, "Clasificadores", "Cargar Clasificadores", "mLogClasificador",
         "LOG_CLASIFICADORES.TXT", &Tdm::fdArtTrans, nullptr, true, false},
        {Loader::ClassifierAssignment, "Asigna Clasificador al Artículo", "Asignar Clasificadores", "mLogClasArt",
         "LOG_ASIG_CLAS_ART.TXT", &Tdm::fdArtTrans, "cheEncabezadoAsigClasif", true, false},
        {Loader::Kits, "Crear Juegos", "Cargar Juegos", "mLogJuegos", "LOG_ART_JUEGOS.TXT", &Tdm::fdArtTrans,
         "cheEncabezadoJuego", true, false},
        {Loader::Labels, "Etiquetas de artículos", "Asignar Etiquetas", "mLogEtiqueta",
         "LOG_ASIG_ETIQUETA_ART.TXT", &Tdm::fdArtTrans, "cheEncabezadoEtiqueta", true, false},
        {Loader::Clients, "Alta de Clientes", "Cargar Clientes", "mLogClientes", "LOG_CLIENTES.TXT",
         &Tdm::fdOtroTrans, "cheEncabezadoClientes", true, true},
        {Loader::Suppliers, "Alta de Proveedores", "Cargar Proveedor", "mLogProveedor", "LOG_PROVEEDORES.TXT",
         &Tdm::fdOtroTrans, "cheEncabezadoProveedor", true, true},
        {Loader::Countries, "Paises, Edos, Cds.", "Cargar", "mLogPEC", "LOG_PAISES.TXT", &Tdm::fdOtroTrans,
         "cheEncabezadoPEC", false, false},
        {Loader::States, "Paises, Edos, Cds.", "Cargar", "mLogPEC", "LOG_ESTADOS.TXT", &Tdm::fdOtroTrans,
         "cheEncabezadoPEC", false, false},
        {Loader::Cities, "Paises, Edos, Cds.", "Cargar", "mLogPEC", "LOG_CIUDADES.TXT", &Tdm::fdOtroTrans,
         "cheEncabezadoPEC", false, false},
        {Loader::RfcLco, "RFC LCO", "Cargar LCO", "mLogLCO", "LOG_LCO.TXT", &Tdm::fdOtroTrans, "cheEncabezadoLCO",
         false, false},
        {Loader::PromotionPolicy, "Pol. Dscto. Promo", "&Cargar Politica", "mLogPolitica", "LOG_POLITICA_PROMO.TXT",
         &Tdm::fdPoliticasTrans, nullptr, false, false},
        {Loader::VolumePolicy, "Pol.Dscto.Volumen", "&Cargar Política", "mLogPoliticaVol",
         "LOG_POLITICA_VOLUMEN.TXT", &Tdm::fdPoliticasTrans, nullptr, false, false},
        {Loader::ClientPolicy, "Pol.Dscto.Cliente", "&Cargar Política", "mLogPolCli", "LOG_POLITICA_CLIENTE.TXT",
         &Tdm::fdPoliticasTrans, nullptr, false, false},
        {Loader::ArticlePolicy, "Pol.Dscto. Artículos", "&Cargar Politica", "mLogPoliticaArt",
         "LOG_POLITICA_ARTICULOS.TXT", &Tdm::fdPoliticasTrans, nullptr, false, false},
        {Loader::MaximumPolicy, "Pol.Dscto.Máximo", "&Cargar Politica", "mLogPoliticaMax",
         "LOG_POLITICA_MAXIMO.TXT", &Tdm::fdPoliticasTrans, nullptr, false, false},
    };
    // A linear scan; each enumerator listed in Loader has one entry, so the throw is reached only
    // by a value outside them.
    for (const LoaderSettings& s : table)
        if (s.loader == loader) return s;
    throw std::logic_error("loader without settings");
}

void showFailure(UserPort& port, const std::string& text) {
    // The double "\r" leaves a blank line between the heading and the error text.
    port.message("Ocurrio un error\r\rError: " + text, "Quorva", Icon::Error);
}

namespace {

// Case-insensitive, so "LOG_LCO.TXT" and "x.Txt" both pass; names shorter than four characters
// never do.
bool endsWithTxt(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".txt";
}

void warnLogNotSaved(UserPort& port, const std::exception& e) {
    port.message(std::string("No se pudo guardar el log: ") + e.what(), "Quorva", Icon::Warning);
}

}  // namespace

void offerLogSave(UserPort& port, const LoadLog& log, const std::string& logName) {
    // The log names already end in ".TXT": the default extension is not added twice.
    const std::string proposed = endsWithTxt(logName) ? logName : logName + ".txt";
    auto file = port.chooseSaveFile({"Guardar log como...", "Archivo de texto (*.txt)|*.txt", "txt", proposed});
    // No file chosen means nothing is written and no message is shown.
    if (!file) return;
    try {
        writeLogUtf8(platform::pathFromUtf8(*file), log.lines());
    } catch (const std::exception& e) {
        // The rows are what the database got; a log that cannot be written does not undo them.
        return warnLogNotSaved(port, e);
    }
    port.message("Archivo guardado en: " + *file, "", Icon::None);
}

// Wraps the throwing overload below so a log that cannot be written becomes a warning and false
// instead of an exception.
bool saveLogDirectly(UserPort& port, const LoadLog& log, const std::string& logName) {
    try {
        saveLogDirectly(log, logName);
        return true;
    } catch (const std::exception& e) {
        warnLogNotSaved(port, e);
        return false;
    }
}

std::string saveLogDirectly(const LoadLog& log, const std::string& logName) {
    // The log name is joined to the writable program folder; the returned text is that full path
    // converted back to UTF-8.
    std::filesystem::path file = platform::writableProgramFolder() / platform::pathFromUtf8(logName);
    writeLogWindows1252(file, log.lines());
    return platform::utf8Text(file);
}

// "TERMINADO" is logged before the save dialog so the saved file holds it. The commit comes only
// after the final box and after the spreadsheet is quit.
void standardCompletion(RunSteps& steps) {
    steps.addFinished();
    steps.offerLogSave();
    steps.showFinalBox();
    steps.quitSpreadsheet();
    steps.commitIfActive();
    steps.hideProgress();
}

// Adds nothing to the log; the spreadsheet is quit before the rollback.
void standardFailure(RunSteps& steps, const std::string& text) {
    steps.showFailureBox(text);
    steps.quitSpreadsheet();
    steps.rollback();
    steps.hideProgress();
}

void namedRowFailure(RunSteps& steps, const std::string& name, const std::string& text) {
    // For name "X1" at row 7 the line is "ERROR\tX1\tLINEA: 7\tERROR:" followed by the text, with
    // no tab after "ERROR:". The log is saved before the failure box, so the file holds this line.
    steps.log().add("ERROR\t" + name + "\tLINEA: " + std::to_string(steps.currentRow()) + "\tERROR:" + text);
    steps.saveLogDirectly();
    standardFailure(steps, text);
}

// The default reason; a loader may override it for its own required-cell message.
const char* RowWork::missingFieldReason() const { return kMissingField; }

namespace {

// One run of the row loader.
class Run : public RunSteps {
public:
    // transaction_ is chosen from Tdm through the settings' pointer to member. sources_ starts as
    // columns_, so letters are read directly when no captions remap them; it is declared after
    // columns_, which makes this initialization valid.
    Run(const LoaderSettings& settings, Tdm& dm, UserPort& port, LoadLog& log, RowWork& work)
        : settings_(settings), transaction_(dm.*settings.transaction), port_(port), log_(log), work_(work),
          columns_(work.columns()), sources_(columns_), required_(work.requiredColumns()) {}
    // Clears the callback that captures this, so the database layer never calls into a destroyed
    // run.
    ~Run() { db::setQueueMarks(nullptr); }

    RunResult execute(const LoadRequest& request) {
        if (settings_.watchesCancel) cancelFlag().lower();
        setLastLoadSummary(std::nullopt);
        // A dry run the loader cannot offer is refused before the log is touched or anything is
        // opened.
        if (dryRun_ && !offersDryRun(settings_.loader)) {
            port_.message(std::string("La carga \"") + settings_.tab + "\" guarda antes de terminar; no admite validar sin guardar.",
                          "Quorva", Icon::Warning);
            return RunResult::Stopped;
        }
        // The log may be cleared twice: optionally before the checks, and always after
        // readChoices. A failing readChoices therefore reaches failed() with the old lines still
        // present.
        if (work_.clearsLogBeforeChecks()) log_.clear();
        if (auto warning = work_.precondition()) {
            port_.message(*warning, "Quorva", Icon::Warning);
            return RunResult::Stopped;
        }
        try {
            work_.readChoices();
            log_.clear();
            log_.setRow(0);
            work_.start(log_);
            // Any exception from the walk, including column mapping and refused rows, becomes the
            // failure path; none escapes runRowLoader.
            return walk(request);
        } catch (const std::exception& e) {
            return failed(e.what());
        }
    }

    // The steps a loader may order its own way.
    LoadLog& log() override { return log_; }
    int currentRow() const override { return current_; }
    void addFinished() override { log_.add(dryRun_ ? kDryRunFinished : "TERMINADO"); }
    void offerLogSave() override { velmora::offerLogSave(port_, log_, settings_.logName); }
    void saveLogDirectly() override { velmora::saveLogDirectly(port_, log_, settings_.logName); }
    using RunSteps::showFinalBox;
    void showFinalBox(const std::string& text) override {
        port_.message(dryRun_ ? kDryRunBox : text, "EXPORTACION", Icon::Information);
    }
    void showFailureBox(const std::string& text) override { showFailure(port_, text); }
    void quitSpreadsheet() override {
        if (opened_) workbook_.QuitSpreadsheet();
        opened_ = false;
    }
    // In a dry run the queued rows are flushed so their refusals show. A refusal thrown here
    // propagates out of the end steps into execute's catch; otherwise everything is rolled back.
    void commitIfActive() override {
        if (dryRun_) {
            // The rows waiting in a batch go out first: their refusals belong in a dry run.
            if (transaction_.active()) transaction_.attachment().flushQueued();
            return rollback();
        }
        if (transaction_.active()) transaction_.commit();
    }
    // Swallows the rollback's own error so the failure that started the path is the one shown.
    void rollback() override {
        try {
            transaction_.rollback();
        } catch (const std::exception&) {
            // The handle is gone either way; the first failure is the one to report.
        }
    }
    void hideProgress() override { port_.hideProgress(); }

private:
    RunResult walk(const LoadRequest& request) {
        path_ = request.path;
        workbook_.OpenWorkbook(request.path);
        opened_ = true;
        port_.setProgressMaximum(workbook_.RegionRowCount());
        port_.showProgress();
        // A tab without a header box reads row 1 as data, whatever the request says.
        const bool header = request.header && settings_.headerBox;
        header_ = header;
        findColumns(header);
        // The transaction restarts with the reserved tables before begin, so the statements begin
        // prepares belong to it.
        transaction_.restart(work_.reservedTables());
        db::setCurrentRow(0);
        // Each queued insert records the log length at that moment; refusedRow truncates the log
        // back to that mark.
        db::setQueueMarks([this] { return log_.lines().size(); });
        work_.begin(transaction_);
        // beforeRows returning false makes rows 0, so no row is read but finish and the end steps
        // still run.
        const int rows = work_.beforeRows(log_) ? workbook_.RegionRowCount() : 0;
        for (int n = 1; n <= rows; ++n) {
            current_ = n;
            // Loaders that do not watch cancel, such as SatKeys, ignore a raised flag unless it is
            // terminating.
            if ((settings_.watchesCancel || cancelFlag().terminating()) && cancelFlag().raised()) return cancelled();
            // The header row is skipped but still advances the progress bar.
            if (!(header && n == 1)) {
                Row row = read(n);
                // An empty key ends the walk: later filled rows are never read and lastHandled_
                // keeps the previous row.
                if (work_.endsAtEmptyKey() && row[work_.keyColumn()].empty()) break;
                lastHandled_ = n;
                // Lines logged while the row is handled carry its number; the row goes back to 0
                // afterward.
                log_.setRow(n);
                checkAndHandle(row);
                log_.setRow(0);
            }
            port_.setProgressPosition(n);
            port_.processEvents();
        }
        // Flushes before finish so a refusal still names its own row instead of the last one.
        sendQueuedRows();
        work_.finish(log_);
        work_.complete(*this);
        afterCompletion();
        return RunResult::Completed;
    }

    // The outcome copy and the summary of a completed run. The rows are stored by now:
    // a copy that cannot be written is a warning, not a failure.
    void afterCompletion() {
        // The summary and outcome copy use the header flag, the last handled row and the first
        // column right of every mapped source.
        WalkRows walk{header_, lastHandled_, outcomeColumn()};
        if (!extras_.outcomePath.empty()) {
            try {
                writeOutcomeCopy(path_, extras_.outcomePath, log_, walk);
            } catch (const std::exception& e) {
                log_.add(std::string("NO SE ESCRIBIO EL RESULTADO POR FILA: ") + e.what());
                port_.message(std::string("No se pudo guardar el resultado por fila: ") + e.what(), "Quorva",
                              Icon::Warning);
            }
        }
        // Measured from the Run's construction, so the time includes opening the workbook and the
        // dialogs of the end steps.
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - started_;
        setLastLoadSummary(summarize(log_, walk, taken.count(), dryRun_));
    }

    // Where the workbook holds each column, before the transaction starts: a column the
    // captions cannot find ends the run with nothing stored.
    void findColumns(bool header) {
        const LoadTemplate* captions = work_.captions();
        if (!captions) {
            // A loader without captions reads fixed letters, so a column choice in the extras
            // fails the run before the transaction starts.
            if (!extras_.columns.empty())
                throw std::runtime_error(std::string("La carga \"") + settings_.tab + "\" lee sus columnas por letra; "
                                         "no admite elegir columnas");
            return;
        }
        // Without a header an empty caption list is passed, leaving the choice to the letters and
        // the extras.
        const ColumnLayout layout = velmora::findColumns(
            *captions, columns_, header ? headerCaptions(workbook_) : std::vector<std::string>{}, extras_.columns);
        // The mapping's lines are logged even when it fails, before the throw.
        for (const std::string& line : layout.lines) log_.add(line);
        if (!layout.failure.empty()) throw std::runtime_error(layout.failure);
        sources_ = layout.sources;
    }

    // One past the highest index ColumnFromLetters gives for any mapped source; 0 when no column
    // is mapped.
    int outcomeColumn() const {
        int after = 0;
        for (const std::string& letters : sources_)
            if (!letters.empty()) after = std::max(after, static_cast<int>(sheet::ColumnFromLetters(letters)) + 1);
        return after;
    }

    void sayOutcomeNotWritten() {
        if (!extras_.outcomePath.empty()) log_.add("NO SE ESCRIBIO EL RESULTADO POR FILA: EL PROCESO NO TERMINO");
    }

    // Every cell trimmed of its blanks as it is read: the one rule of blank cells.
    Row read(int n) const {
        // Cells follow the order of columns_; a column mapped nowhere yields "", so it counts as
        // empty and as missing when required.
        Row row{n, {}};
        row.cells.reserve(columns_.size());
        for (const std::string& column : sources_)
            row.cells.push_back(column.empty() ? std::string() : trimmed(workbook_.CellText(column, n)));
        return row;
    }

    // The checks every row passes before the loader's own work.
    void checkAndHandle(const Row& row) {
        // sources_ is passed as the names, so the message gives the workbook column. The storable
        // check runs before the required check, and both skip the row without reaching the loader.
        if (auto bad = unstorableCell(sources_, row.cells)) return log_.ignored(row.number, *bad);
        if (missesRequired(row)) return log_.ignored(row.number, work_.missingFieldReason());
        handle(row);
    }

    // A failure while a row is handled names the worksheet row.
    void handle(const Row& row) {
        // Sets the database's current row so an insert queued now carries this row if it is
        // refused later.
        db::setCurrentRow(row.number);
        try {
            work_.row(row, log_);
        } catch (const db::RowFailure& e) {
            throw refusedRow(e);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(e.what()) + " (fila " + std::to_string(row.number) + ")");
        }
    }

    // Inserts of the rows wait in batches (db::Statement::queue); the rows still waiting
    // after the last one go before the end steps, so that a refusal names its row.
    void sendQueuedRows() {
        try {
            transaction_.attachment().flushQueued();
        } catch (const db::RowFailure& e) {
            throw refusedRow(e);
        }
    }

    // A batched row the database refused fails the run as if it had been refused at once:
    // the failure names that row, and so does the run's current row.
    std::runtime_error refusedRow(const db::RowFailure& e) {
        // A refusal of row 5 surfacing while row 9 is handled sets current_ to 5, cuts the log to
        // the mark of row 5's insert, and reports "(fila 5)". A row of 0 or less keeps current_.
        if (e.row() > 0) current_ = e.row();
        // Row by row the run would have stopped there: what it logged since goes.
        log_.truncate(e.mark());
        return std::runtime_error(std::string(e.what()) + " (fila " + std::to_string(current_) + ")");
    }

    bool missesRequired(const Row& row) const {
        // Indexes go through Row::operator[], which uses at(), so an index past columns() throws
        // into the failure path.
        return std::any_of(required_.begin(), required_.end(), [&](std::size_t i) { return row[i].empty(); });
    }

    // Neither finish nor fail runs; the rollback here is not wrapped, so its error goes to
    // execute's catch. Only a direct-save loader writes the cancel line to a file.
    RunResult cancelled() {
        cancelFlag().lower();
        transaction_.rollback();
        if (settings_.directSave) {
            log_.add("SE CANCELO EL PROCESO....");
            saveLogDirectly();
        } else {
            log_.add("PROCESO CANCELADO POR EL USAURIO.");
        }
        sayOutcomeNotWritten();
        port_.message("CANCELADO", "EXPORTACION", Icon::Information);
        quitSpreadsheet();
        hideProgress();
        return RunResult::Cancelled;
    }

    RunResult failed(const std::string& text) {
        // Resets the row so failure lines are not attributed to the row being handled.
        log_.setRow(0);
        try {
            work_.fail(*this, text);
        } catch (const std::exception& e) {
            // A loader's own failure steps failed too (a log file that cannot be
            // written): the run still ends rolled back, with both texts shown.
            standardFailure(*this, text + "\r" + e.what());
        }
        sayOutcomeNotWritten();
        return RunResult::Failed;
    }

    const LoaderSettings& settings_;
    db::Transaction& transaction_;
    UserPort& port_;
    LoadLog& log_;
    RowWork& work_;
    const std::vector<std::string> columns_;
    std::vector<std::string> sources_;  // where the workbook holds each of columns_ ("" nowhere)
    const std::vector<std::size_t> required_;
    sheet::Spreadsheet workbook_;
    bool opened_ = false;
    int current_ = 0;
    // Read once when the run is built; dryRun_ is declared after it and depends on that order.
    const LoadExtras extras_ = currentLoadExtras();
    const bool dryRun_ = extras_.dryRun;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::string path_;
    bool header_ = false;
    int lastHandled_ = 0;
};

}  // namespace

RunResult runRowLoader(const LoaderSettings& settings, Tdm& dm, UserPort& port, LoadLog& log,
                       const LoadRequest& request, RowWork& work) {
    // The temporary Run lives until the call returns, and its destructor then clears the queue
    // marks.
    return Run(settings, dm, port, log, work).execute(request);
}

}  // namespace velmora
