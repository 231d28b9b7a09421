#include "catalogs/partners/rfc_lco.h"

#include "frame/lookups.h"
#include "sheet/values.h"

#include <memory>
#include <optional>
#include <unordered_set>

namespace velmora::partners {

const LoadTemplate kRfcLcoTemplate{
    {
        "[A] RFC (*)", "[B] NOMBRE FISCAL (*)", "[C] CODIGO POSTAL", "[D] ESTATUS (*)", "VALORES DE ESTATUS     ",
        "  (T, C, N, A)",
    },
    {"B", "C", "D"}, "A",
    {
        {"B", {"NOMBRE_FISCAL", "Razón social"}},
        {"C", {"DOMICILIO_FISCAL", "C.P.", "CP"}},
        {"D", {"ESTATUS_VERIFICACION"}},
    },
};

namespace {

enum Column : std::size_t { A, B, C, D };

constexpr std::size_t kRfcWidth = 18;            // RFCS_LCO.RFC
constexpr std::size_t kFiscalNameWidth = 300;    // RFCS_LCO.NOMBRE_FISCAL

struct LcoStatements {
    explicit LcoStatements(db::Attachment& c)
        : byName(c, "select * from RFCS_LCO where NOMBRE_FISCAL = :c_NOMBRE_FISCAL", "c_NOMBRE_FISCAL",
                 kFiscalNameWidth),
          insert(c, "INSERT INTO RFCS_LCO (RFC_LCO_ID, RFC, NOMBRE_FISCAL, DOMICILIO_FISCAL, ESTATUS_VERIFICACION) "
                    "VALUES (:RFC_LCO_ID, :RFC, :NOMBRE_FISCAL, :DOMICILIO_FISCAL, :ESTATUS_VERIFICACION);"),
          update(c, "UPDATE RFCS_LCO SET NOMBRE_FISCAL = :NOMBRE_FISCAL, DOMICILIO_FISCAL = :DOMICILIO_FISCAL, "
                    "ESTATUS_VERIFICACION = :ESTATUS_VERIFICACION WHERE (RFC_LCO_ID = :RFC_LCO_ID);") {}
    Lookup byName;
    db::Statement insert, update;
};

class LcoRows : public RowWork {
public:
    explicit LcoRows(Tdm& dm) : dm_(dm) {}
    std::vector<std::string> reservedTables() const override { return {"RFCS_LCO"}; }

    std::vector<std::string> columns() const override { return {"A", "B", "C", "D"}; }
    const LoadTemplate* captions() const override { return &kRfcLcoTemplate; }
    std::vector<std::size_t> requiredColumns() const override { return requiredIndexes(kRfcLcoTemplate, columns()); }
    // This load's reason ends there, without "OBLIGATORIO".
    const char* missingFieldReason() const override { return "FALTA ALGUN CAMPO"; }

    void begin(db::Transaction& transaction) override {
        tr_ = &transaction;
        idBlocks_.emplace(dm_);
        q_ = std::make_unique<LcoStatements>(dm_.fdConexion);
        rfcs_.emplace("SELECT RFC, RFC_LCO_ID FROM RFCS_LCO", kRfcWidth);
        names_.emplace("SELECT NOMBRE_FISCAL, RFC_LCO_ID FROM RFCS_LCO", kFiscalNameWidth);
        inserted_.clear();
    }

    void row(const Row& r, LoadLog& log) override {
        if (sheet::ContarCaracteres(r[A]) > kRfcWidth) return log.ignored(r.number, "RFC CON MAS DE 18 CARACTERES");
        // RFCs never change: the ones read once and those the run adds answer exactly.
        std::int64_t id = rfcs_->find(dm_.fdConexion, *tr_, r[A]).value_or(0);
        // A new RFC under a registered fiscal name refreshes that taxpayer; its RFC stays.
        // Names do change: a name never stored nor written by the run surely finds nothing,
        // any other is asked of the database.
        if (id == 0 && names_->contains(dm_.fdConexion, *tr_, r[B])) id = q_->byName.id(*tr_, r[B], "RFC_LCO_ID");
        if (id == 0) {
            // The key is drawn as the table's trigger would: the same whether the row waits or not.
            id = dm_.nextCatalogId(*tr_);
            q_->insert.set("RFC_LCO_ID", id).set("RFC", r[A]);
            bindValues(q_->insert, r).queue(*tr_);
            rfcs_->add(r[A], id);
            names_->add(r[B], id);
            inserted_.insert(id);
            return log.add("NUEVO_RFC," + r[A]);
        }
        bindValues(q_->update, r).set("RFC_LCO_ID", id);
        // A taxpayer the run inserted is stored before it is refreshed.
        if (inserted_.count(id))
            q_->update.execute(*tr_);
        else
            q_->update.queue(*tr_);
        names_->add(r[B], id);
        log.add("ACTUALIZAR_RFC," + r[A]);
    }

    // The list is committed first and the transaction started again; no final box.
    void complete(RunSteps& steps) override {
        tr_->restart();
        steps.addFinished();
        steps.offerLogSave();
        steps.quitSpreadsheet();
        steps.hideProgress();
    }

private:
    static db::Statement& bindValues(db::Statement& s, const Row& r) {
        return s.set("NOMBRE_FISCAL", r[B]).set("DOMICILIO_FISCAL", r[C]).set("ESTATUS_VERIFICACION", r[D]);
    }

    Tdm& dm_;
    db::Transaction* tr_ = nullptr;
    std::unique_ptr<LcoStatements> q_;
    std::optional<IdBlocks> idBlocks_;
    std::optional<StoredTexts> rfcs_, names_;  // read once, with what the run writes
    std::unordered_set<std::int64_t> inserted_;
};

}  // namespace

RunResult loadRfcLco(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request) {
    LcoRows rows(dm);
    return runRowLoader(loaderSettings(Loader::RfcLco), dm, port, log, request, rows);
}

DownloadResult downloadRfcLco(Tdm& dm, UserPort& port) {
    Download d;
    d.headers = {"RFC", "NOMBRE_FISCAL", "DOMICILIO_FISCAL", "ESTATUS_VERIFICACION"};
    d.sql = "select *  from RFCS_LCO order by NOMBRE_FISCAL";
    // The address code as text, as keys are written: 01000 keeps its zero and loads back unchanged.
    d.rowTexts = [](const db::Statement& q) {
        return std::vector<std::string>{cell(q, "RFC"), cell(q, "NOMBRE_FISCAL"), keyCell(q, "DOMICILIO_FISCAL"),
                                        cell(q, "ESTATUS_VERIFICACION")};
    };
    return runDownload(dm, port, d);
}

}  // namespace velmora::partners
